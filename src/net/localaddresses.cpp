// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/localaddresses.h"

#include <algorithm>
#include <cstring>

#include <ifaddrs.h>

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
    for (const ifaddrs *each = list; each != nullptr; each = each->ifa_next) {
        const SocketAddress address = withoutPort(each->ifa_addr);
        if (address.hasAddress())
            own.push_back(address);
    }
    ::freeifaddrs(list);
    setKnown(std::move(own));
}

bool LocalAddresses::isOwn(const SocketAddress &address) const
{
    return isLoopback(address) || anyIsSameHost(m_own, address);
}

void LocalAddresses::setKnown(std::vector<SocketAddress> own)
{
    m_own = std::move(own);
}

} // namespace net
