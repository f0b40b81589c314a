// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"

#include <QCoreApplication>
#include <functional>

class LogLineFormat;

// A second form of hex display: while shown, each datagram's payload shows
// as hexDump lines (offset, hex pairs, text column) below its prefixes,
// whether 16进制显示 is ticked or not. The window ticks 16进制显示 with it.
class HexDumpDisplay : public Feature
{
    Q_DECLARE_TR_FUNCTIONS(HexDumpDisplay)

public:
    explicit HexDumpDisplay(LogLineFormat &format);

    bool shown() const { return m_shown; }
    void setShown(bool shown);
    // Told each change of shown().
    void setOnShownChanged(std::function<void(bool)> changed) { m_changed = std::move(changed); }

    QList<MenuEntry> menuEntries(MenuHost host) override;

private:
    bool m_shown = false;
    std::function<void(bool)> m_changed;
};
