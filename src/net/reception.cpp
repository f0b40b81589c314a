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

// Where one receive puts the sender's address, the bytes and the details.
void prepare(msghdr &message, sockaddr_storage &from, iovec &bytes, char *control)
{
    message = msghdr{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = ControlSpace;
}

// MSG_TRUNC makes the result the datagram's real length; MSG_DONTWAIT keeps a
// datagram that vanished since the wait from blocking.
constexpr int ReceiveFlags = MSG_TRUNC | MSG_DONTWAIT;

Reception receptionOf(msghdr &message, std::size_t length, std::span<char> buffer,
                      std::uint16_t localPort) noexcept
{
    Reception got;
    ReceivedDatagram &datagram = got.datagram;
    datagram.wireLength = length;
    datagram.payload =
        std::string_view(buffer.data(), std::min(datagram.wireLength, buffer.size()));
    datagram.sender = SocketAddress::fromSockaddr(static_cast<const sockaddr *>(message.msg_name),
                                                  message.msg_namelen);
    for (cmsghdr *detail = CMSG_FIRSTHDR(&message); detail; detail = CMSG_NXTHDR(&message, detail))
        readDetail(*detail, localPort, got);
    got.controlTruncated = (message.msg_flags & MSG_CTRUNC) != 0;
    if (!datagram.destination.hasAddress())
        datagram.destination = anyAddress(datagram.sender.family(), localPort);
    return got;
}

} // namespace

Reception receiveDatagram(int socket, std::span<char> buffer, std::uint16_t localPort) noexcept
{
    sockaddr_storage from{};
    iovec bytes{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[ControlSpace];
    msghdr message{};
    prepare(message, from, bytes, control);
    const ssize_t length = ::recvmsg(socket, &message, ReceiveFlags);
    if (length < 0) {
        Reception failed;
        failed.error = errno;
        return failed;
    }
    return receptionOf(message, static_cast<std::size_t>(length), buffer, localPort);
}

struct BatchReceiver::Slot
{
    sockaddr_storage from{};
    iovec bytes{};
    alignas(cmsghdr) char control[ControlSpace];
};

BatchReceiver::BatchReceiver(std::size_t most)
    : m_messages(most)
    , m_slots(most)
{
}

BatchReceiver::~BatchReceiver() = default;

int BatchReceiver::receive(int socket, char *buffers, std::size_t slotSize,
                           std::size_t count) noexcept
{
    count = std::min(count, m_slots.size());
    for (std::size_t i = 0; i < count; ++i) {
        Slot &slot = m_slots[i];
        slot.bytes = {buffers + i * slotSize, slotSize};
        prepare(m_messages[i].msg_hdr, slot.from, slot.bytes, slot.control);
        m_messages[i].msg_len = 0;
    }
    const int got =
        ::recvmmsg(socket, m_messages.data(), static_cast<unsigned>(count), ReceiveFlags, nullptr);
    return got < 0 ? -errno : got;
}

Reception BatchReceiver::reception(std::size_t index, std::uint16_t localPort) noexcept
{
    const Slot &slot = m_slots[index];
    return receptionOf(m_messages[index].msg_hdr, m_messages[index].msg_len,
                       {static_cast<char *>(slot.bytes.iov_base), slot.bytes.iov_len}, localPort);
}

} // namespace net
