// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/peerentry.h"

// Joins an address and a port into one text and splits such text again.
QString peerEntry(const std::string &ip, std::uint16_t port)
{
    return QString::fromStdString(ip) + QLatin1Char(':') + QString::number(port);
}

Destination splitPeerEntry(const QString &entry)
{
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {QString(), entry};
    return {entry.left(colon), entry.mid(colon + 1)};
}
