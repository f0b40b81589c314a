// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/localaddresses.h"

#include <algorithm>
#include <cstring>

#include <ifaddrs.h>
#include <net/if.h>

namespace net {

namespace {

SocketAddress withoutPort(const sockaddr *address)
{
    if (address == nullptr)
        return {};
    const socklen_t length =
        address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    return SocketAddress::fromSockaddr(address, length);
}

bool isLoopback(const SocketAddress &address)
{
    if (const std::optional<Ipv4Address> v4 = address.ipv4())
        return v4->octets[0] == 127;
    if (address.family() != AF_INET6)
        return false;
    const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(address.sockaddrData());
    return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
}

bool isMulticast(const SocketAddress &address)
{
    if (const std::optional<Ipv4Address> v4 = address.ipv4())
        return (v4->octets[0] & 0xf0) == 0xe0;
    if (address.family() != AF_INET6)
        return false;
    const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(address.sockaddrData());
    return IN6_IS_ADDR_MULTICAST(&v6->sin6_addr);
}

bool isLimitedBroadcast(const SocketAddress &address)
{
    const std::optional<Ipv4Address> v4 = address.ipv4();
    return v4 && *v4 == Ipv4Address{{255, 255, 255, 255}};
}

bool anyIsSameHost(const std::vector<SocketAddress> &known, const SocketAddress &address)
{
    return std::any_of(known.begin(), known.end(),
                       [&](const SocketAddress &each) { return sameHost(each, address); });
}

} // namespace

bool sameHost(const SocketAddress &one, const SocketAddress &other)
{
    const std::optional<Ipv4Address> oneV4 = one.ipv4();
    const std::optional<Ipv4Address> otherV4 = other.ipv4();
    if (oneV4 || otherV4)
        return oneV4 == otherV4;
    if (one.family() != AF_INET6 || other.family() != AF_INET6)
        return false;
    const auto *a = reinterpret_cast<const sockaddr_in6 *>(one.sockaddrData());
    const auto *b = reinterpret_cast<const sockaddr_in6 *>(other.sockaddrData());
    return std::memcmp(&a->sin6_addr, &b->sin6_addr, sizeof a->sin6_addr) == 0;
}

void LocalAddresses::refresh()
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return;
    std::vector<SocketAddress> own;
    std::vector<SocketAddress> broadcasts;
    for (const ifaddrs *each = list; each != nullptr; each = each->ifa_next) {
        const SocketAddress address = withoutPort(each->ifa_addr);
        if (!address.hasAddress())
            continue;
        own.push_back(address);
        if ((each->ifa_flags & IFF_BROADCAST) != 0 && address.isIpv4()) {
            const SocketAddress broadcast = withoutPort(each->ifa_broadaddr);
            if (broadcast.hasAddress())
                broadcasts.push_back(broadcast);
        }
    }
    ::freeifaddrs(list);
    setKnown(std::move(own), std::move(broadcasts));
}

bool LocalAddresses::isOwn(const SocketAddress &address) const
{
    return isLoopback(address) || anyIsSameHost(m_own, address);
}

bool LocalAddresses::isGroup(const SocketAddress &address) const
{
    return isMulticast(address) || isLimitedBroadcast(address)
        || anyIsSameHost(m_broadcasts, address);
}

void LocalAddresses::setKnown(std::vector<SocketAddress> own, std::vector<SocketAddress> broadcasts)
{
    m_own = std::move(own);
    m_broadcasts = std::move(broadcasts);
}

} // namespace net
