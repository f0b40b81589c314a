// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"

#include <QCoreApplication>

class LogLineFormat;

// A second form of hex display: while shown, each datagram's payload shows
// as hexDump lines (offset, hex pairs, text column) below its prefixes,
// whether 16进制显示 is ticked or not.
class HexDumpDisplay : public Feature
{
    Q_DECLARE_TR_FUNCTIONS(HexDumpDisplay)

public:
    explicit HexDumpDisplay(LogLineFormat &format);

    bool shown() const { return m_shown; }
    void setShown(bool shown) { m_shown = shown; }

    QList<MenuEntry> menuEntries(MenuHost host) override;

private:
    bool m_shown = false;
};
