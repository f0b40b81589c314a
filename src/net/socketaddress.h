// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/ipv4address.h"

#include <cstdint>
#include <optional>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>

namespace net {

// An IP address of either family and a port, and for IPv6 the scope id (the
// interface a link-local address belongs to): what a sockaddr_in or a
// sockaddr_in6 holds. Made by default it holds no address (AF_UNSPEC).
class SocketAddress
{
public:
    SocketAddress() noexcept;
    SocketAddress(Ipv4Address address, std::uint16_t port) noexcept;
    // address in network order, as in a sockaddr_in6.
    SocketAddress(const in6_addr &address, std::uint16_t port, std::uint32_t scopeId = 0) noexcept;
    // A copy of an AF_INET or AF_INET6 address at least as long as its
    // family's sockaddr; no address for anything else.
    static SocketAddress fromSockaddr(const sockaddr *address, socklen_t length) noexcept;

    // AF_INET, AF_INET6, or AF_UNSPEC when there is no address.
    sa_family_t family() const noexcept { return m_address.any.sa_family; }
    bool hasAddress() const noexcept { return family() != AF_UNSPEC; }
    // True for IPv4 and for IPv4-mapped IPv6 (::ffff:a.b.c.d).
    bool isIpv4() const noexcept;
    // The IPv4 address where isIpv4().
    std::optional<Ipv4Address> ipv4() const noexcept;
    // A multicast address: in 224.0.0.0/4 where isIpv4(), in ff00::/8 for
    // other IPv6.
    bool isMulticast() const noexcept;
    // 0 when there is no address.
    std::uint16_t port() const noexcept;
    // Does nothing when there is no address.
    void setPort(std::uint16_t port) noexcept;
    // The IPv6 scope id; 0 for IPv4, and for IPv6 without a scope.
    std::uint32_t scopeId() const noexcept;

    // The address as text, made on each call: dotted decimal where isIpv4();
    // otherwise IPv6 text after RFC 5952, followed by "%" and the name of the
    // scope's interface (or its number when it has none) when scoped. Empty
    // when there is no address.
    std::string ipText() const;

    // The address as the socket calls take it; length 0 when there is none.
    const sockaddr *sockaddrData() const noexcept { return &m_address.any; }
    socklen_t sockaddrLength() const noexcept;

    // Family, address, port and scope id alike.
    friend bool operator==(const SocketAddress &, const SocketAddress &) noexcept;

private:
    union {
        sockaddr any;
        sockaddr_in v4;
        sockaddr_in6 v6;
    } m_address;
};

} // namespace net
