// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "ui/feature.h"

#include <functional>

// Saves the log's text, as shown, in UTF-8 to a file the user names.
class LogSaver : public Feature
{
public:
    // logText gives the log's raw text (QTextDocument::toRawText()).
    explicit LogSaver(std::function<QString()> logText);

    // Throws std::runtime_error when the file cannot be written; an existing
    // file is then left as it was.
    void save(const QString &path) const;

    QList<MenuEntry> menuEntries(MenuHost host) override;

private:
    std::function<QString()> m_logText;
};
