// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/socketaddress.h"

#include <cstring>

#include <arpa/inet.h>
#include <net/if.h>

namespace net {

namespace {

// Keeps one IPv4 or IPv6 address in the system's own socket structures, the family field telling
// which one is in use. Ports and IPv4 addresses are held in network byte order and converted on
// the way in and out. An IPv4-mapped IPv6 address reads as IPv4 in isIpv4, ipv4, isMulticast and
// ipText, while the port, length and comparison go by the family stored.
bool isMappedIpv4(const in6_addr &address)
{
    return IN6_IS_ADDR_V4MAPPED(&address);
}

Ipv4Address mappedIpv4(const in6_addr &address)
{
    Ipv4Address result;
    std::memcpy(result.octets.data(), address.s6_addr + 12, result.octets.size());
    return result;
}

std::string interfaceText(std::uint32_t index)
{
    char name[IF_NAMESIZE];
    if (::if_indextoname(index, name))
        return name;
    // An index that no longer has an interface is still told, as its number.
    return std::to_string(index);
}

} // namespace

SocketAddress::SocketAddress() noexcept
{
    // The other constructors start from here, so fields they leave alone, such as the IPv6 flow
    // information, are zero when the address goes to the system.
    std::memset(&m_address, 0, sizeof m_address);
    m_address.any.sa_family = AF_UNSPEC;
}

SocketAddress::SocketAddress(Ipv4Address address, std::uint16_t port) noexcept
    : SocketAddress()
{
    m_address.v4.sin_family = AF_INET;
    m_address.v4.sin_addr.s_addr = address.toNetworkOrder();
    m_address.v4.sin_port = htons(port);
}

SocketAddress::SocketAddress(const in6_addr &address, std::uint16_t port,
                             std::uint32_t scopeId) noexcept
    : SocketAddress()
{
    m_address.v6.sin6_family = AF_INET6;
    m_address.v6.sin6_addr = address;
    m_address.v6.sin6_port = htons(port);
    m_address.v6.sin6_scope_id = scopeId;
}

SocketAddress SocketAddress::fromSockaddr(const sockaddr *address, socklen_t length) noexcept
{
    SocketAddress result;
    // The length must cover the family field before that field is read.
    if (!address || length < socklen_t(sizeof(sa_family_t)))
        return result;
    // Each copy needs the full structure of its family; a shorter one, or another family, gives an
    // address without a family.
    if (address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in)))
        std::memcpy(&result.m_address.v4, address, sizeof(sockaddr_in));
    else if (address->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6)))
        std::memcpy(&result.m_address.v6, address, sizeof(sockaddr_in6));
    return result;
}

bool SocketAddress::isIpv4() const noexcept
{
    return family() == AF_INET || (family() == AF_INET6 && isMappedIpv4(m_address.v6.sin6_addr));
}

std::optional<Ipv4Address> SocketAddress::ipv4() const noexcept
{
    if (family() == AF_INET)
        return Ipv4Address::fromNetworkOrder(m_address.v4.sin_addr.s_addr);
    if (family() == AF_INET6 && isMappedIpv4(m_address.v6.sin6_addr))
        return mappedIpv4(m_address.v6.sin6_addr);
    return std::nullopt;
}

bool SocketAddress::isMulticast() const noexcept
{
    if (const std::optional<Ipv4Address> v4 = ipv4())
        return (v4->octets[0] & 0xf0) == 0xe0;
    return family() == AF_INET6 && IN6_IS_ADDR_MULTICAST(&m_address.v6.sin6_addr);
}

std::uint16_t SocketAddress::port() const noexcept
{
    switch (family()) {
    case AF_INET: return ntohs(m_address.v4.sin_port);
    case AF_INET6: return ntohs(m_address.v6.sin6_port);
    default: return 0;
    }
}

void SocketAddress::setPort(std::uint16_t port) noexcept
{
    // Without a family there is nowhere to keep a port, so the call does nothing.
    if (family() == AF_INET)
        m_address.v4.sin_port = htons(port);
    else if (family() == AF_INET6)
        m_address.v6.sin6_port = htons(port);
}

std::uint32_t SocketAddress::scopeId() const noexcept
{
    return family() == AF_INET6 ? m_address.v6.sin6_scope_id : 0;
}

std::string SocketAddress::ipText() const
{
    if (const std::optional<Ipv4Address> address = ipv4())
        return address->toString();
    if (family() != AF_INET6)
        return {};
    char text[INET6_ADDRSTRLEN];
    if (!::inet_ntop(AF_INET6, &m_address.v6.sin6_addr, text, sizeof text))
        return {};
    std::string result = text;
    // A link-local address means little without its interface: fe80::1 with scope 2 reads
    // fe80::1%eth0, or fe80::1%2 when the index has no name.
    if (m_address.v6.sin6_scope_id != 0)
        result += '%' + interfaceText(m_address.v6.sin6_scope_id);
    return result;
}

socklen_t SocketAddress::sockaddrLength() const noexcept
{
    switch (family()) {
    case AF_INET: return sizeof(sockaddr_in);
    case AF_INET6: return sizeof(sockaddr_in6);
    default: return 0;
    }
}

bool operator==(const SocketAddress &one, const SocketAddress &other) noexcept
{
    // A mapped address and its plain IPv4 form differ here; convert one through ipv4() to match
    // them.
    if (one.family() != other.family() || one.port() != other.port())
        return false;
    switch (one.family()) {
    case AF_INET: return one.m_address.v4.sin_addr.s_addr == other.m_address.v4.sin_addr.s_addr;
    case AF_INET6:
        // The scope counts, as the same link-local address on two interfaces can be two hosts.
        return IN6_ARE_ADDR_EQUAL(&one.m_address.v6.sin6_addr, &other.m_address.v6.sin6_addr)
            && one.m_address.v6.sin6_scope_id == other.m_address.v6.sin6_scope_id;
    default: return true;
    }
}

} // namespace net
