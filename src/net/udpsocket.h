// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/filedescriptor.h"
#include "net/ipv4address.h"
#include "net/socketaddress.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace net {

// The receive queue the endpoint asks the system for; the system may cap it.
inline constexpr int RequestedReceiveBuffer = 4 * 1024 * 1024;

// What must be chosen before a socket is bound. Made by default it is the
// IPv4 socket on the wildcard address.
struct SocketOpening
{
    // One IPv6 socket with IPv6-only off: it receives from and sends to IPv4
    // peers too, as IPv4-mapped addresses.
    bool dualStack = false;
    // The local address to bind instead of the wildcard (its port is not
    // used). An IPv4 address on a dual-stack socket is bound as IPv4-mapped;
    // an IPv6 one needs dualStack.
    std::optional<SocketAddress> local;

    friend bool operator==(const SocketOpening &, const SocketOpening &) = default;
};

// A UDP socket (close-on-exec) bound to every local address at port (0: the
// system chooses), or to opening.local, with no address reuse and a receive
// queue of requestedQueue bytes asked for; IPv4 unless opening.dualStack.
// Every receive reports the datagram's arrival time, its destination address
// and the socket's drop count (see receiveDatagram). Throws SocketError when
// it cannot be made or bound (an address that is not this host's included).
FileDescriptor openBoundUdpSocket(std::uint16_t port, int requestedQueue = RequestedReceiveBuffer,
                                  const SocketOpening &opening = {});

// AF_INET or AF_INET6: the family a socket was made with; AF_UNSPEC when it
// cannot be told.
sa_family_t socketFamily(int socket) noexcept;

// The address to give sendto on a socket of family: an IPv4 address becomes
// IPv4-mapped on an IPv6 socket. Anything else is returned as it is.
SocketAddress addressForSocket(const SocketAddress &address, sa_family_t family) noexcept;

// Sets SO_BROADCAST; throws SocketError on failure.
void setBroadcast(int socket, bool enabled);

// Asks the system to queue the ICMP errors met by what socket sends
// (IP_RECVERR, and IPV6_RECVERR too on an IPv6 socket; see RefusalInbox);
// throws SocketError.
void queueSendErrors(int socket);
// Whether socket was asked to queue them (IP_RECVERR).
bool queuesSendErrors(int socket) noexcept;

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
// The same to an address of either family, as addressForSocket gives it.
void sendDatagram(int socket, const SocketAddress &to, std::string_view payload);

} // namespace net
