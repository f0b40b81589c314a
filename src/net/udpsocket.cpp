// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/udpsocket.h"

#include "net/socketerror.h"

#include <cerrno>
#include <cstring>

#include <linux/filter.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace net {

namespace {

// Makes, sets up and queries UDP sockets by direct system calls on a descriptor, keeping no state
// between calls. Opening applies the receive options before the bind, and asks for the queue size
// without checking the answer. Set-up and sending throw SocketError when the system refuses, while
// the noexcept queries fall back to 0, false or AF_UNSPEC. Local addresses and destinations pass
// through addressForSocket where the socket may be IPv6, so callers can give IPv4 addresses for a
// dual-stack socket.
void enable(int socket, int level, int option)
{
    const int on = 1;
    if (::setsockopt(socket, level, option, &on, sizeof on) != 0)
        throw SocketError::fromErrno();
}

} // namespace

FileDescriptor openBoundUdpSocket(std::uint16_t port, int requestedQueue,
                                  const SocketOpening &opening)
{
    const int family = opening.dualStack ? AF_INET6 : AF_INET;
    SocketAddress local =
        opening.dualStack ? SocketAddress(in6addr_any, port) : SocketAddress(Ipv4Address{}, port);
    if (opening.local) {
        // An AF_INET socket cannot carry an IPv6 address. The check also guards the dereference of
        // ipv4() below.
        if (!opening.dualStack && !opening.local->isIpv4())
            throw SocketError(EAFNOSUPPORT, "an IPv6 local address needs an IPv6 socket");
        local = opening.dualStack ? addressForSocket(*opening.local, AF_INET6)
                                  : SocketAddress(*opening.local->ipv4(), port);
        // The mapped address still has the port it came with, so the port argument must replace
        // it.
        local.setPort(port);
    }

    FileDescriptor socket(::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!socket.valid())
        throw SocketError::fromErrno();
    if (opening.dualStack) {
        // The default follows a system setting, so it is set explicitly, and before the bind,
        // after which Linux refuses the change.
        const int off = 0;
        if (::setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0)
            throw SocketError::fromErrno();
        enable(socket.get(), IPPROTO_IPV6, IPV6_RECVPKTINFO);
    }

    // Best effort: the system caps the size at its own limits.
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &requestedQueue, sizeof requestedQueue);
    // Before the bind, so that the first datagram carries them too.
    enable(socket.get(), SOL_SOCKET, SO_TIMESTAMPNS);
    enable(socket.get(), SOL_SOCKET, SO_RXQ_OVFL);
    // Needed on a dual-stack socket as well: the destination of a datagram from an IPv4 peer is
    // reported through this option, not the IPv6 one.
    enable(socket.get(), IPPROTO_IP, IP_PKTINFO);

    if (::bind(socket.get(), local.sockaddrData(), local.sockaddrLength()) != 0)
        throw SocketError::fromErrno();
    return socket;
}

sa_family_t socketFamily(int socket) noexcept
{
    int family = AF_UNSPEC;
    socklen_t length = sizeof family;
    // AF_UNSPEC makes addressForSocket return its address unchanged, so a send on a bad descriptor
    // fails in sendto with the system's own error.
    if (::getsockopt(socket, SOL_SOCKET, SO_DOMAIN, &family, &length) != 0)
        return AF_UNSPEC;
    return sa_family_t(family);
}

SocketAddress addressForSocket(const SocketAddress &address, sa_family_t family) noexcept
{
    if (family != AF_INET6 || address.family() != AF_INET)
        return address;
    // The mapped form is ten zero bytes, two of 0xff, then the IPv4 octets: 1, 2, 3, 4 land in
    // bytes 12 to 15. The port is kept.
    in6_addr mapped{};
    mapped.s6_addr[10] = 0xff;
    mapped.s6_addr[11] = 0xff;
    const Ipv4Address v4 = *address.ipv4();
    for (std::size_t i = 0; i < v4.octets.size(); ++i)
        mapped.s6_addr[12 + i] = v4.octets[i];
    return SocketAddress(mapped, address.port());
}

void setBroadcast(int socket, bool enabled)
{
    const int value = enabled ? 1 : 0;
    if (::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0)
        throw SocketError::fromErrno();
}

void queueSendErrors(int socket)
{
    enable(socket, IPPROTO_IP, IP_RECVERR);
    // A dual-stack socket hears of its IPv4 peers through IP_RECVERR.
    if (socketFamily(socket) == AF_INET6)
        enable(socket, IPPROTO_IPV6, IPV6_RECVERR);
}

bool queuesSendErrors(int socket) noexcept
{
    int on = 0;
    socklen_t length = sizeof on;
    // IP_RECVERR alone answers for both families, since queueSendErrors sets it on an IPv6 socket
    // too.
    return ::getsockopt(socket, IPPROTO_IP, IP_RECVERR, &on, &length) == 0 && on != 0;
}

std::uint16_t localPort(int socket) noexcept
{
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return 0;
    return SocketAddress::fromSockaddr(reinterpret_cast<const sockaddr *>(&local), length).port();
}

int receiveQueueSize(int socket) noexcept
{
    int size = 0;
    socklen_t length = sizeof size;
    // Linux doubles the size it is asked for to cover its own bookkeeping, so the figure can
    // exceed the request.
    if (::getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
        return 0;
    return size;
}

std::uint32_t socketDropCount(int socket) noexcept
{
    std::uint32_t memory[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof memory;
    // The system sets length to what it filled in. The drop count is entry 8 of 4 bytes each, so
    // 32 bytes or fewer do not include it, and 36 do.
    if (::getsockopt(socket, SOL_SOCKET, SO_MEMINFO, memory, &length) != 0
        || length <= SK_MEMINFO_DROPS * sizeof memory[0])
        return 0;
    return memory[SK_MEMINFO_DROPS];
}

void dropAllArrivals(int socket)
{
    // A socket filter returns how many bytes to keep, so this single instruction drops every
    // datagram. The system copies the program, so locals are enough.
    sock_filter dropAll = BPF_STMT(BPF_RET | BPF_K, 0);
    const sock_fprog program{1, &dropAll};
    if (::setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0)
        throw SocketError::fromErrno();
}

std::uint64_t discardQueued(int socket) noexcept
{
    // An empty datagram gives 0 and still counts; a negative result ends the loop, as when the
    // queue is empty. Datagrams that arrive meanwhile are taken too, unless dropAllArrivals ran
    // first.
    std::uint64_t taken = 0;
    char byte;
    // MSG_TRUNC takes each datagram whole, however long.
    while (::recv(socket, &byte, sizeof byte, MSG_DONTWAIT | MSG_TRUNC) >= 0)
        ++taken;
    return taken;
}

void sendDatagram(int socket, Ipv4Address address, std::uint16_t port, std::string_view payload)
{
    sendDatagram(socket, SocketAddress(address, port), payload);
}

void sendDatagram(int socket, const SocketAddress &destination, std::string_view payload)
{
    const SocketAddress to = addressForSocket(destination, socketFamily(socket));
    if (!to.hasAddress())
        throw SocketError(EDESTADDRREQ, "no destination address");
    const ssize_t sent =
        ::sendto(socket, payload.data(), payload.size(), 0, to.sockaddrData(), to.sockaddrLength());
    if (sent < 0)
        throw SocketError::fromErrno();
    // An empty payload passes: 0 bytes sent equals its size.
    if (static_cast<std::size_t>(sent) != payload.size())
        throw SocketError(EMSGSIZE,
                          "datagram sent short: " + std::to_string(sent) + " of "
                              + std::to_string(payload.size()) + " bytes");
}

} // namespace net
