// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/ipv4address.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace net {

// The outcome of one receive on a socket opened by openBoundUdpSocket.
struct Reception
{
    int error = 0;          // errno of a failed receive; 0 when a datagram came
    std::size_t length = 0; // the datagram's real length, which may exceed the buffer
    Ipv4Address sender;
    std::uint16_t senderPort = 0;
    Ipv4Address destination; // the local address the datagram was sent to
    // When the datagram reached the socket; the epoch when the system did not say.
    std::chrono::system_clock::time_point arrival{};
    // The socket's running count of datagrams the system dropped, as it stood
    // when this datagram was queued.
    std::uint32_t socketDrops = 0;
};

// Receives one datagram into buffer without blocking, in one system call,
// with the details the socket was asked to report. A datagram longer than
// the buffer is consumed whole; its first bytes are in buffer.
Reception receiveDatagram(int socket, std::span<char> buffer) noexcept;

} // namespace net
