// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/logsaver.h"

#include <QSaveFile>

#include <stdexcept>

// Fetches the log's raw text at the moment of saving, turns it into UTF-8 and replaces the chosen
// file only when all of it was written.
LogSaver::LogSaver(std::function<QString()> logText)
    : m_logText(std::move(logText))
{
}

void LogSaver::save(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot open the log file");
    // The raw text keeps no-break spaces; only its block ends become line feeds.
    QString text = m_logText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // The result needs no check here: QSaveFile remembers a failed write, and commit then returns
    // false and leaves the old file alone.
    file.write(text.toUtf8());
    if (!file.commit())
        throw std::runtime_error("cannot write the log file");
}

QList<MenuEntry> LogSaver::menuEntries(MenuHost host)
{
    if (host != MenuHost::ReceiveLog)
        return {};
    // The entry's callback holds this object, which must outlive the menu.
    return {MenuEntry::askSavePath(QStringLiteral("保存日志…"), QStringLiteral("保存日志"),
                                   QStringLiteral("文本 (*.txt);;* (*)"),
                                   [this](const QString &path) { save(path); })};
}
