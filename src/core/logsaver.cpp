// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/logsaver.h"

#include "core/bidiisolates.h"
#include "core/regularfile.h"

#include <QSaveFile>

#include <stdexcept>

namespace {

QString utcOffsetText(int seconds)
{
    const QChar sign = seconds < 0 ? u'-' : u'+';
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(sign)
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString logHeading(const QDateTime &savedAt)
{
    return QStringLiteral("tamseludp %1 log saved %2%3")
        .arg(QLatin1String(TAMSEL_VERSION), savedAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
             utcOffsetText(savedAt.offsetFromUtc()));
}

LogSaver::LogSaver(std::function<QString()> logText)
    : m_logText(std::move(logText))
{
}

void LogSaver::save(const QString &path) const
{
    QSaveFile file(regularFileAt(path));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot open the log file");
    // The raw text keeps no-break spaces; only its block ends become line
    // feeds. The payloads' own characters are saved, without the isolates
    // that only keep their lines in order on screen.
    QString text = withoutIsolates(m_logText());
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    file.write((logHeading(QDateTime::currentDateTime()) + u'\n' + text).toUtf8());
    if (!file.commit())
        throw std::runtime_error("cannot write the log file");
}

QList<MenuEntry> LogSaver::menuEntries(MenuHost host)
{
    if (host != MenuHost::ReceiveLog)
        return {};
    return {MenuEntry::askSavePath(tr("保存日志…"), tr("保存日志"), tr("文本 (*.txt);;* (*)"),
                                   QStringLiteral("txt"),
                                   [this](const QString &path) { save(path); })};
}
