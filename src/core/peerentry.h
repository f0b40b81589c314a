// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

#include <cstdint>
#include <string>

// "address:port", the text of a peer entry; "[address]:port" for an IPv6
// address (one with a ':' in it), scope included: "[fe80::1%eth0]:5000".
QString peerEntry(const std::string &ip, std::uint16_t port);

// The two halves of a peer entry around its first ':' (the whole entry is
// the port when there is none). An entry that begins with '[' splits at its
// "]:" instead, the host without the brackets; with no "]:" in it, the
// first-':' rule holds.
struct Destination
{
    QString host;
    QString port;
};
Destination splitPeerEntry(const QString &entry);
