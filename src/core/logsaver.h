// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"

#include <QCoreApplication>
#include <QDateTime>

#include <functional>

// The saved log's first line: "tamseludp <version> log saved
// 2026-12-16T22:00:00+08:00" (local time and its offset from UTC).
QString logHeading(const QDateTime &savedAt);

// Saves the log's text, as shown, in UTF-8 to a file the user names, after a
// first line naming the program, its version and the moment.
class LogSaver : public Feature
{
    Q_DECLARE_TR_FUNCTIONS(LogSaver)

public:
    // logText gives the log's raw text (QTextDocument::toRawText()).
    explicit LogSaver(std::function<QString()> logText);

    // A symbolic link is followed. Throws std::runtime_error when the file
    // cannot be written or is no regular file; an existing file is then left
    // as it was.
    void save(const QString &path) const;

    QList<MenuEntry> menuEntries(MenuHost host) override;

private:
    std::function<QString()> m_logText;
};
