// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// The program run by a benchmark as a script runs it, in a process of its own.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char **environ;

// TAMSELUDP_PROGRAM, else the program beside the benchmarks.
inline QString programPath()
{
    if (qEnvironmentVariableIsSet("TAMSELUDP_PROGRAM"))
        return qEnvironmentVariable("TAMSELUDP_PROGRAM");
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const QString here = QString::fromLocal8Bit(self, length > 0 ? length : 0);
    return here.left(here.lastIndexOf(u'/')) + QStringLiteral("/../src/app/tamseludp");
}

// Runs command with its standard output and error into files; returns the
// child, which the caller waits for.
inline pid_t spawn(const QStringList &command, const QString &out, const QString &err)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray outPath = QFile::encodeName(out), errPath = QFile::encodeName(err);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<QByteArray> arguments;
    for (const QString &each : command)
        arguments.push_back(each.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &each : arguments)
        argv.push_back(each.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

inline bool portBound(std::uint16_t port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local =
        QStringLiteral(":%1 ").arg(port, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
    return table.readAll().contains(local);
}
