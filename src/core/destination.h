// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

#include <cstdint>

// Where a datagram goes: a host name or numeric address as the user gave it
// (no brackets around an IPv6 address), and a port as read from a box or the
// command line; a send refuses one outside 0 to 65535.
struct Destination
{
    QString host;
    std::int32_t port = 0;

    friend bool operator==(const Destination &, const Destination &) = default;
};

// "HOST:PORT" for a one-line message, an IPv6 address in brackets
// ("[::1]:9744") and control characters in the host escaped.
QString destinationText(const Destination &to);
