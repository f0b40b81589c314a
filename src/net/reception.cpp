// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/reception.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <netinet/in.h>
#include <sys/socket.h>

namespace net {

namespace {

constexpr std::size_t ControlSpace = CMSG_SPACE(sizeof(timespec)) + CMSG_SPACE(sizeof(in_pktinfo))
    + CMSG_SPACE(sizeof(std::uint32_t));

template <typename T>
T payloadOf(const cmsghdr &message)
{
    T value;
    std::memcpy(&value, CMSG_DATA(&message), sizeof value);
    return value;
}

std::chrono::system_clock::time_point timePoint(const timespec &time)
{
    using namespace std::chrono;
    return system_clock::time_point(
        duration_cast<system_clock::duration>(seconds(time.tv_sec) + nanoseconds(time.tv_nsec)));
}

void readDetail(const cmsghdr &message, Reception &got)
{
    if (message.cmsg_level == SOL_SOCKET && message.cmsg_type == SCM_TIMESTAMPNS)
        got.arrival = timePoint(payloadOf<timespec>(message));
    else if (message.cmsg_level == SOL_SOCKET && message.cmsg_type == SO_RXQ_OVFL)
        got.socketDrops = payloadOf<std::uint32_t>(message);
    else if (message.cmsg_level == IPPROTO_IP && message.cmsg_type == IP_PKTINFO)
        got.destination =
            Ipv4Address::fromNetworkOrder(payloadOf<in_pktinfo>(message).ipi_addr.s_addr);
}

} // namespace

Reception receiveDatagram(int socket, std::span<char> buffer) noexcept
{
    sockaddr_in from{};
    iovec bytes{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[ControlSpace];
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;

    Reception got;
    // MSG_TRUNC makes the result the datagram's real length; MSG_DONTWAIT
    // keeps a datagram that vanished since the wait from blocking.
    const ssize_t length = ::recvmsg(socket, &message, MSG_TRUNC | MSG_DONTWAIT);
    if (length < 0) {
        got.error = errno;
        return got;
    }
    got.length = static_cast<std::size_t>(length);
    got.sender = Ipv4Address::fromNetworkOrder(from.sin_addr.s_addr);
    got.senderPort = ntohs(from.sin_port);
    for (cmsghdr *detail = CMSG_FIRSTHDR(&message); detail; detail = CMSG_NXTHDR(&message, detail))
        readDetail(*detail, got);
    return got;
}

} // namespace net
