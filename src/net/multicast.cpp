// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/multicast.h"

#include "net/hostlookup.h"
#include "net/socketerror.h"
#include "net/udpsocket.h"

#include <cerrno>
#include <cstring>

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#ifndef IPV6_MULTICAST_ALL
#define IPV6_MULTICAST_ALL 29
#endif

namespace net {

namespace {

int levelOf(const MulticastGroup &group)
{
    return group.group.family() == AF_INET6 ? IPPROTO_IPV6 : IPPROTO_IP;
}

void setInt(int socket, int level, int option, int value)
{
    if (::setsockopt(socket, level, option, &value, sizeof value) != 0)
        throw SocketError::fromErrno();
}

void membership(int socket, const MulticastGroup &group, int option)
{
    group_req request{};
    request.gr_interface = group.interface;
    std::memcpy(&request.gr_group, group.group.sockaddrData(), group.group.sockaddrLength());
    if (::setsockopt(socket, levelOf(group), option, &request, sizeof request) != 0)
        throw SocketError::fromErrno();
}

} // namespace

std::string MulticastGroup::text() const
{
    std::string result = group.ipText();
    if (interface != 0) {
        char name[IF_NAMESIZE];
        result += '@';
        result += ::if_indextoname(interface, name) ? std::string(name) : std::to_string(interface);
    }
    return result;
}

MulticastGroup multicastGroupFromText(std::string_view text)
{
    MulticastGroup result;
    std::string_view address = text;
    if (const std::size_t at = text.rfind('@'); at != std::string_view::npos) {
        address = text.substr(0, at);
        result.interface = interfaceIndex(text.substr(at + 1));
    }
    std::optional<SocketAddress> group;
    if (address.find('%') == std::string_view::npos)
        group = numericAddress(address);
    if (!group || !group->isMulticast())
        throw SocketError(EINVAL, "not a multicast group: " + std::string(address));
    // An IPv4-mapped group is joined as the IPv4 group it is.
    result.group = group->isIpv4() ? SocketAddress(*group->ipv4(), 0) : *group;
    return result;
}

void joinGroup(int socket, const MulticastGroup &group)
{
    membership(socket, group, MCAST_JOIN_GROUP);
}

void leaveGroup(int socket, const MulticastGroup &group)
{
    membership(socket, group, MCAST_LEAVE_GROUP);
}

void setMulticastInterface(int socket, const MulticastGroup &group)
{
    if (group.interface == 0)
        return;
    if (group.group.family() == AF_INET6) {
        setInt(socket, IPPROTO_IPV6, IPV6_MULTICAST_IF, int(group.interface));
        return;
    }
    ip_mreqn request{};
    request.imr_ifindex = int(group.interface);
    if (::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request) != 0)
        throw SocketError::fromErrno();
}

void setMulticastSending(int socket, int hops, bool loop)
{
    setInt(socket, IPPROTO_IP, IP_MULTICAST_TTL, hops);
    setInt(socket, IPPROTO_IP, IP_MULTICAST_LOOP, loop ? 1 : 0);
    if (socketFamily(socket) != AF_INET6)
        return;
    setInt(socket, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, hops);
    setInt(socket, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, loop ? 1 : 0);
}

void setMulticastAll(int socket, bool all)
{
    setInt(socket, IPPROTO_IP, IP_MULTICAST_ALL, all ? 1 : 0);
    if (socketFamily(socket) == AF_INET6)
        setInt(socket, IPPROTO_IPV6, IPV6_MULTICAST_ALL, all ? 1 : 0);
}

} // namespace net
