// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

#include <cstdint>
#include <string>

// "address:port", the text of a peer entry.
QString peerEntry(const std::string &ip, std::uint16_t port);

// The two halves of a peer entry around its first ':' (the whole entry is
// the port when there is none).
struct Destination
{
    QString host;
    QString port;
};
Destination splitPeerEntry(const QString &entry);
