// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/reception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>

namespace net {

namespace {

// Room for every detail a socket of openBoundUdpSocket reports, of either
// family (a dual-stack socket gives an IPv4 datagram both IP_PKTINFO and
// IPV6_PKTINFO), and more, so that none is ever cut off (MSG_CTRUNC).
constexpr std::size_t ControlSpace = 256;
static_assert(ControlSpace >= CMSG_SPACE(sizeof(timespec)) + CMSG_SPACE(sizeof(in_pktinfo))
                  + CMSG_SPACE(sizeof(in6_pktinfo)) + CMSG_SPACE(sizeof(std::uint32_t))
                  + CMSG_SPACE(sizeof(int)) * 2);

template <typename T>
T payloadOf(const cmsghdr &message)
{
    T value;
    std::memcpy(&value, CMSG_DATA(&message), sizeof value);
    return value;
}

void readDetail(const cmsghdr &message, std::uint16_t localPort, Reception &got)
{
    ReceivedDatagram &datagram = got.datagram;
    if (message.cmsg_level == SOL_SOCKET && message.cmsg_type == SCM_TIMESTAMPNS) {
        datagram.arrival = payloadOf<timespec>(message);
    } else if (message.cmsg_level == SOL_SOCKET && message.cmsg_type == SO_RXQ_OVFL) {
        got.socketDrops = payloadOf<std::uint32_t>(message);
    } else if (message.cmsg_level == IPPROTO_IP && message.cmsg_type == IP_PKTINFO) {
        const in_pktinfo info = payloadOf<in_pktinfo>(message);
        datagram.destination =
            SocketAddress(Ipv4Address::fromNetworkOrder(info.ipi_addr.s_addr), localPort);
        datagram.interfaceIndex = static_cast<unsigned>(info.ipi_ifindex);
        // The system answers a datagram sent to one of its own addresses from
        // that address; for a broadcast it names another.
        datagram.toBroadcastOrMulticast =
            datagram.destination.isMulticast() || info.ipi_addr.s_addr != info.ipi_spec_dst.s_addr;
    } else if (message.cmsg_level == IPPROTO_IPV6 && message.cmsg_type == IPV6_PKTINFO) {
        // Only where IP_PKTINFO has not told it: an IPv4 datagram on a
        // dual-stack socket carries both.
        if (datagram.destination.hasAddress())
            return;
        const in6_pktinfo info = payloadOf<in6_pktinfo>(message);
        const bool linkLocal =
            IN6_IS_ADDR_LINKLOCAL(&info.ipi6_addr) || IN6_IS_ADDR_MC_LINKLOCAL(&info.ipi6_addr);
        datagram.destination = SocketAddress(info.ipi6_addr, localPort,
                                             linkLocal ? std::uint32_t(info.ipi6_ifindex) : 0);
        datagram.interfaceIndex = static_cast<unsigned>(info.ipi6_ifindex);
        datagram.toBroadcastOrMulticast = datagram.destination.isMulticast();
    }
}

// The destination when the system did not tell it: the family's any address.
SocketAddress anyAddress(sa_family_t family, std::uint16_t port)
{
    if (family == AF_INET6)
        return SocketAddress(in6addr_any, port);
    return SocketAddress(Ipv4Address{}, port);
}

} // namespace

Reception receiveDatagram(int socket, std::span<char> buffer, std::uint16_t localPort) noexcept
{
    sockaddr_storage from{};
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
    ReceivedDatagram &datagram = got.datagram;
    datagram.wireLength = static_cast<std::size_t>(length);
    datagram.payload =
        std::string_view(buffer.data(), std::min(datagram.wireLength, buffer.size()));
    datagram.sender =
        SocketAddress::fromSockaddr(reinterpret_cast<const sockaddr *>(&from), message.msg_namelen);
    for (cmsghdr *detail = CMSG_FIRSTHDR(&message); detail; detail = CMSG_NXTHDR(&message, detail))
        readDetail(*detail, localPort, got);
    got.controlTruncated = (message.msg_flags & MSG_CTRUNC) != 0;
    if (!datagram.destination.hasAddress())
        datagram.destination = anyAddress(datagram.sender.family(), localPort);
    return got;
}

} // namespace net
