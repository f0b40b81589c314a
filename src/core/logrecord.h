// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/socketaddress.h"

#include <ctime>
#include <string_view>

// One datagram as the log tells of it: which way it went, the peer on the
// other side (its sender or its destination), when, and its payload.
struct LogRecord
{
    enum class Direction { Received, Sent };

    Direction direction = Direction::Received;
    std::string_view payload;
    const net::SocketAddress &peer;
    // Received: when it reached the socket; sent: just after the send.
    timespec time{};
};
