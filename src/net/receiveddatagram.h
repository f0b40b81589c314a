// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/socketaddress.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace net {

// One received datagram and what the system told of it. The receive fills it
// in once; from there on it is passed by reference, up to the read handler.
// The payload is borrowed from the listener's buffer (udpserver.h says for
// how long).
struct ReceivedDatagram
{
    std::string_view payload; // its first bytes only, when it was cut short
    SocketAddress sender;
    // The local address it was sent to, with the port the endpoint is bound to.
    SocketAddress destination;
    unsigned interfaceIndex = 0; // the interface it came in on; 0 when not told
    // Sent to a broadcast or multicast address, by the system's own account
    // of its destination; false when not told.
    bool toBroadcastOrMulticast = false;
    std::size_t wireLength = 0; // as sent: more than payload.size() when cut short
    // When it reached the socket, by the system's real-time clock; zero when
    // not told.
    timespec arrival{};

    std::string PeerIP() const { return sender.ipText(); }
    std::uint16_t PeerPort() const { return sender.port(); }
};

} // namespace net
