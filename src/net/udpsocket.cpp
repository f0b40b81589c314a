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

sockaddr_in socketAddress(std::uint32_t networkOrderAddress, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = networkOrderAddress;
    address.sin_port = htons(port);
    return address;
}

void enable(int socket, int level, int option)
{
    const int on = 1;
    if (::setsockopt(socket, level, option, &on, sizeof on) != 0)
        throw SocketError::fromErrno();
}

} // namespace

FileDescriptor openBoundUdpSocket(std::uint16_t port, int requestedQueue)
{
    FileDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!socket.valid())
        throw SocketError::fromErrno();

    // Best effort: the system caps the size at its own limits.
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &requestedQueue, sizeof requestedQueue);
    // Before the bind, so that the first datagram carries them too.
    enable(socket.get(), SOL_SOCKET, SO_TIMESTAMPNS);
    enable(socket.get(), SOL_SOCKET, SO_RXQ_OVFL);
    enable(socket.get(), IPPROTO_IP, IP_PKTINFO);

    const sockaddr_in local = socketAddress(htonl(INADDR_ANY), port);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0)
        throw SocketError::fromErrno();
    return socket;
}

void setBroadcast(int socket, bool enabled)
{
    const int value = enabled ? 1 : 0;
    if (::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0)
        throw SocketError::fromErrno();
}

std::uint16_t localPort(int socket) noexcept
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

int receiveQueueSize(int socket) noexcept
{
    int size = 0;
    socklen_t length = sizeof size;
    if (::getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
        return 0;
    return size;
}

std::uint32_t socketDropCount(int socket) noexcept
{
    std::uint32_t memory[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof memory;
    if (::getsockopt(socket, SOL_SOCKET, SO_MEMINFO, memory, &length) != 0
        || length <= SK_MEMINFO_DROPS * sizeof memory[0])
        return 0;
    return memory[SK_MEMINFO_DROPS];
}

void dropAllArrivals(int socket)
{
    sock_filter dropAll = BPF_STMT(BPF_RET | BPF_K, 0);
    const sock_fprog program{1, &dropAll};
    if (::setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0)
        throw SocketError::fromErrno();
}

std::uint64_t discardQueued(int socket) noexcept
{
    std::uint64_t taken = 0;
    char byte;
    // MSG_TRUNC takes each datagram whole, however long.
    while (::recv(socket, &byte, sizeof byte, MSG_DONTWAIT | MSG_TRUNC) >= 0)
        ++taken;
    return taken;
}

void sendDatagram(int socket, Ipv4Address address, std::uint16_t port, std::string_view payload)
{
    const sockaddr_in to = socketAddress(address.toNetworkOrder(), port);
    const ssize_t sent = ::sendto(socket, payload.data(), payload.size(), 0,
                                  reinterpret_cast<const sockaddr *>(&to), sizeof to);
    if (sent < 0)
        throw SocketError::fromErrno();
    if (static_cast<std::size_t>(sent) != payload.size())
        throw SocketError(EMSGSIZE,
                          "datagram sent short: " + std::to_string(sent) + " of "
                              + std::to_string(payload.size()) + " bytes");
}

} // namespace net
