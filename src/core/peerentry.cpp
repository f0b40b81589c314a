// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/peerentry.h"

// Joins address and port, bracketing any address with a ':' because its own colons would otherwise
// run into the port's.
QString peerEntry(const std::string &ip, std::uint16_t port)
{
    const QString address = QString::fromStdString(ip);
    const QString host = address.contains(QLatin1Char(':'))
        ? QLatin1Char('[') + address + QLatin1Char(']')
        : address;
    return host + QLatin1Char(':') + QString::number(port);
}
