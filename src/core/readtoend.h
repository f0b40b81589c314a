// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// Reading what the user gives at start (standard input, a file, a FIFO, a
// terminal) without standing in the way of the program's end: each wait for
// more also watches a stop descriptor (the signal pipe), and once that is
// readable the read gives up.
struct ReadToEnd
{
    QByteArray bytes;
    int error = 0;        // errno of a read that failed
    bool stopped = false; // given up because the stop descriptor was readable
};

// Reads fd until its end or until it gave most bytes. stopFd -1: no stop.
ReadToEnd readToEnd(int fd, qint64 most, int stopFd);

// Opens path, without waiting for a FIFO's writer, and reads it so.
ReadToEnd readFileToEnd(const QString &path, qint64 most, int stopFd);

// Thrown where a read that was given up ends what asked for it.
class ReadStopped : public std::runtime_error
{
public:
    ReadStopped()
        : std::runtime_error("reading given up: the program ends")
    {
    }
};
