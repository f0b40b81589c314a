// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/arrivaltimes.h"

#include "core/loglineformat.h"
// Registers a prefix that reads m_shown for each record, so a toggle takes effect from the next
// line formatted. The callback holds this object's address and must not be called after its
// destruction.
ArrivalTimes::ArrivalTimes(LogLineFormat &format)
{
    format.addPrefix(
        [this](const LogRecord &record) { return m_shown ? m_stamp(record.time) : QString(); });
}

QList<MenuEntry> ArrivalTimes::menuEntries(MenuHost host)
{
    if (host != MenuHost::ReceiveLog)
        return {};
    return {MenuEntry::toggle(tr("显示时间"), m_shown, [this](bool shown) { setShown(shown); })};
}
