// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/filedescriptor.h"
#include "net/ipv4address.h"

#include <cstdint>
#include <string_view>

namespace net {

// The receive queue the endpoint asks the system for; the system may cap it.
inline constexpr int RequestedReceiveBuffer = 4 * 1024 * 1024;

// An IPv4 UDP socket (close-on-exec) bound to every local address at port
// (0: the system chooses), with no address reuse and a receive queue of
// requestedQueue bytes asked for. Every receive reports the datagram's
// arrival time, its destination address and the socket's drop count (see
// receiveDatagram). Throws SocketError when it cannot be made or bound.
FileDescriptor openBoundUdpSocket(std::uint16_t port, int requestedQueue = RequestedReceiveBuffer);

// Sets SO_BROADCAST; throws SocketError on failure.
void setBroadcast(int socket, bool enabled);

// The port a socket is bound to; 0 when it cannot be told.
std::uint16_t localPort(int socket) noexcept;

// The receive queue size the system reports for a socket (SO_RCVBUF).
int receiveQueueSize(int socket) noexcept;

// How many datagrams the system has dropped at a socket since it was made,
// its queue being full; 0 when it cannot be told.
std::uint32_t socketDropCount(int socket) noexcept;

// From now on the system drops every datagram that reaches socket, counting
// each among its drops; what is queued already stays readable. Throws
// SocketError on failure.
void dropAllArrivals(int socket);

// Takes every datagram queued at socket without waiting; returns how many.
std::uint64_t discardQueued(int socket) noexcept;

// Sends payload as one datagram, without flags. Throws SocketError when the
// system refuses or sends fewer bytes than the payload holds.
void sendDatagram(int socket, Ipv4Address address, std::uint16_t port, std::string_view payload);

} // namespace net
