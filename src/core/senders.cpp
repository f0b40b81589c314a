// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/senders.h"

#include "core/loglineformat.h"
#include "core/peerentry.h"
#include "core/sentlines.h"

namespace {

// Starts each log entry with its direction mark, through one prefix callback that reads this
// class's switch and the sent lines' switch at every call.
QString peerOf(const LogRecord &record)
{
    return peerEntry(record.peer.ipText(), record.peer.port());
}

} // namespace

Senders::Senders(LogLineFormat &format, const SentLines &sentLines)
    : m_sentLines(sentLines)
{
    format.addPrefix([this](const LogRecord &record) {
        if (record.direction == LogRecord::Direction::Sent)
            return QStringLiteral("\u2192 %1 ").arg(peerOf(record));
        if (m_shown)
            return QStringLiteral("\u2190 %1 ").arg(peerOf(record));
        // With sources hidden, a received entry still gets a bare arrow while sent ones are
        // logged, and otherwise no mark.
        return m_sentLines.shown() ? QStringLiteral("\u2190 ") : QString();
    });
}

QList<MenuEntry> Senders::menuEntries(MenuHost host)
{
    if (host != MenuHost::ReceiveLog)
        return {};
    return {MenuEntry::toggle(tr("显示来源"), m_shown, [this](bool shown) { setShown(shown); })};
}
