// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/peerentry.h"

QString peerEntry(const std::string &ip, std::uint16_t port)
{
    const QString address = QString::fromStdString(ip);
    const QString host = address.contains(QLatin1Char(':'))
        ? QLatin1Char('[') + address + QLatin1Char(']')
        : address;
    return host + QLatin1Char(':') + QString::number(port);
}

Destination splitPeerEntry(const QString &entry)
{
    if (entry.startsWith(QLatin1Char('['))) {
        const qsizetype close = entry.indexOf(QLatin1String("]:"));
        if (close > 0)
            return {entry.mid(1, close - 1), entry.mid(close + 2)};
    }
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {QString(), entry};
    return {entry.left(colon), entry.mid(colon + 1)};
}
