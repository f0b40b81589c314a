// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/receiveddatagram.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <sys/socket.h>

namespace net {

// The outcome of one receive on a socket opened by openBoundUdpSocket.
struct Reception
{
    int error = 0; // errno of a failed receive; 0 when a datagram came
    // The socket's running count of datagrams the system dropped, as it stood
    // when this datagram was queued.
    std::uint32_t socketDrops = 0;
    // The system had more details than the control buffer held (MSG_CTRUNC):
    // socketDrops may be missing, and the destination too.
    bool controlTruncated = false;
    ReceivedDatagram datagram; // when a datagram came
};

// Receives one datagram into buffer without blocking, in one system call,
// with the details the socket was asked to report; localPort is the port
// the socket is bound to. A datagram longer than the buffer is consumed
// whole; its first bytes are in buffer and its payload.
Reception receiveDatagram(int socket, std::span<char> buffer, std::uint16_t localPort) noexcept;

// Receives what the socket holds, up to a batch, in one system call
// (recvmmsg), each datagram with the details receiveDatagram gives.
class BatchReceiver
{
public:
    explicit BatchReceiver(std::size_t most);
    ~BatchReceiver();
    BatchReceiver(const BatchReceiver &) = delete;
    BatchReceiver &operator=(const BatchReceiver &) = delete;

    // Receives up to count datagrams (at most the batch given at the
    // making) without blocking, each into its own slot of slotSize bytes
    // from buffers on; returns how many, or -errno when none came.
    int receive(int socket, char *buffers, std::size_t slotSize, std::size_t count) noexcept;
    // The datagram in slot index of the last receive; localPort is the port
    // the socket is bound to.
    Reception reception(std::size_t index, std::uint16_t localPort) noexcept;

private:
    struct Slot;
    std::vector<mmsghdr> m_messages;
    std::vector<Slot> m_slots;
};

} // namespace net
