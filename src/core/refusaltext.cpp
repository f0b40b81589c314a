// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/refusaltext.h"

#include "core/peerentry.h"

#include <QCoreApplication>

// Puts refusals into words: translated captions for the window, fixed English for the command
// line, and a log line that joins peerEntry's text to the caption. A value outside the enumerators
// gives an empty string.
QString unreachableCaption(net::Unreachable what)
{
    switch (what) {
    case net::Unreachable::Port: return QCoreApplication::translate("Refusal", "端口不可达");
    case net::Unreachable::Host: return QCoreApplication::translate("Refusal", "主机不可达");
    case net::Unreachable::Network: return QCoreApplication::translate("Refusal", "网络不可达");
    }
    return {};
}

QString unreachableWords(net::Unreachable what)
{
    switch (what) {
    case net::Unreachable::Port: return QStringLiteral("port unreachable");
    case net::Unreachable::Host: return QStringLiteral("host unreachable");
    case net::Unreachable::Network: return QStringLiteral("network unreachable");
    }
    return {};
}

QString refusalLogLine(const net::Refusal &refusal)
{
    // Both texts go into one arg() call: with chained calls, a scope such as %2 in an IPv6 address
    // would be taken for a placeholder.
    QString line = QStringLiteral("\u2715 %1 %2")
                       .arg(peerEntry(refusal.destination.ipText(), refusal.destination.port()),
                            unreachableCaption(refusal.what));
    if (refusal.times > 1)
        line += QStringLiteral(" \u00d7%1").arg(refusal.times);
    return line;
}
