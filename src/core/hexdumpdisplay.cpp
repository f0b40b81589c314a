// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/hexdumpdisplay.h"

#include "core/loglineformat.h"

// Keeps one flag that the log format asks for through a callback; the callback holds this, so the
// format must not ask it once this object is gone.
HexDumpDisplay::HexDumpDisplay(LogLineFormat &format)
{
    format.setDump([this] { return m_shown; });
}

void HexDumpDisplay::setShown(bool shown)
{
    // An unchanged value is not reported.
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (m_changed)
        m_changed(shown);
}

QList<MenuEntry> HexDumpDisplay::menuEntries(MenuHost host)
{
    if (host != MenuHost::ReceiveLog)
        return {};
    return {
        MenuEntry::toggle(tr("16进制转储显示"), m_shown, [this](bool shown) { setShown(shown); })};
}
