// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/hostlookup.h"

#include "net/socketerror.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

namespace {

// Asks the resolver for name's addresses of family; each one found goes to
// take, in the resolver's order.
template <typename Take>
LookupResult lookUp(const std::string &name, int family, Take take)
{
    // Restricting the socket type keeps getaddrinfo from listing one address several times, once
    // for each type it supports.
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;

    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    LookupResult result;
    if (rc != 0) {
        // EAI_SYSTEM only says that the cause is in errno, so error holds either an errno value or
        // an EAI_ code; the text is made here, where it is still known which of the two it is.
        result.error = rc == EAI_SYSTEM ? errno : rc;
        result.errorText = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
        return result;
    }
    // The list is freed on every way out, also when take throws while it appends.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    for (const addrinfo *entry = list.get(); entry; entry = entry->ai_next) {
        if (entry->ai_addr)
            take(result, SocketAddress::fromSockaddr(entry->ai_addr, entry->ai_addrlen));
    }
    return result;
}

} // namespace

LookupResult systemLookup(const std::string &name)
{
    return lookUp(name, AF_INET, [](LookupResult &result, const SocketAddress &address) {
        if (address.family() == AF_INET)
            result.addresses.push_back(*address.ipv4());
    });
}

LookupResult systemLookupAnyFamily(const std::string &name)
{
    // An IPv4 address goes into both lists, so firstAddress() works on this result as well as on
    // one from systemLookup().
    return lookUp(name, AF_UNSPEC, [](LookupResult &result, const SocketAddress &address) {
        if (!address.hasAddress())
            return;
        result.anyFamily.push_back(address);
        if (address.family() == AF_INET)
            result.addresses.push_back(*address.ipv4());
    });
}

unsigned interfaceIndex(std::string_view nameOrIndex)
{
    const std::string text(nameOrIndex);
    // Nine digits at most keep stoul and the cast in range: 999999999 fits 32 bits. Text taken as
    // an index is not tried as a name afterwards, and index 0 is refused, as no interface has it.
    if (!text.empty() && text.size() < 10
        && text.find_first_not_of("0123456789") == std::string::npos) {
        const auto index = static_cast<unsigned>(std::stoul(text));
        char name[IF_NAMESIZE];
        if (index != 0 && ::if_indextoname(index, name))
            return index;
    } else if (!text.empty() && text.size() < IF_NAMESIZE) {
        if (const unsigned index = ::if_nametoindex(text.c_str()))
            return index;
    }
    throw SocketError(ENODEV, "no interface " + text);
}

std::optional<SocketAddress> numericAddress(std::string_view text)
{
    std::string literal(text);
    in_addr v4{};
    if (::inet_pton(AF_INET, literal.c_str(), &v4) == 1)
        return SocketAddress(Ipv4Address::fromNetworkOrder(v4.s_addr), 0);
    if (literal.size() >= 2 && literal.front() == '[' && literal.back() == ']')
        literal = literal.substr(1, literal.size() - 2);
    std::uint32_t scope = 0;
    if (const std::size_t percent = literal.find('%'); percent != std::string::npos) {
        const std::string scopeText = literal.substr(percent + 1);
        literal.resize(percent);
        // The address is checked before its scope, so that "host%x" gives no value instead of the
        // ENODEV that interfaceIndex() throws. For "fe80::1%eth0" literal is now "fe80::1".
        in6_addr probe{};
        if (::inet_pton(AF_INET6, literal.c_str(), &probe) != 1)
            return std::nullopt;
        scope = interfaceIndex(scopeText);
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, literal.c_str(), &v6) != 1)
        return std::nullopt;
    return SocketAddress(v6, 0, scope);
}

std::string localHostName()
{
    // gethostname need not terminate a name it cuts off; the last byte, zeroed and not offered to
    // it, does.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        throw SocketError::fromErrno();
    return name;
}

Ipv4Address firstAddress(const LookupResult &result)
{
    if (result.error != 0)
        throw SocketError(result.error, result.errorText);
    // A look-up can succeed and still leave this list empty, as when a name has IPv6 addresses
    // only.
    if (result.addresses.empty())
        throw SocketError(EAI_NODATA, ::gai_strerror(EAI_NODATA));
    return result.addresses.front();
}

Ipv4Address resolveHost(std::string_view host, const HostLookup &lookup)
{
    if (const auto address = addressFromText(host))
        return *address;
    const std::string name = host.empty() ? localHostName() : std::string(host);
    return firstAddress(lookup(name));
}

SocketAddress resolveHostAnyFamily(std::string_view host, const HostLookup &lookup)
{
    if (const auto address = addressFromText(host))
        return SocketAddress(*address, 0);
    if (auto address = numericAddress(host))
        return *address;
    // Ends text such as "[::1]:5000" here, which numericAddress() turned down, rather than asking
    // the resolver for it.
    if (!host.empty() && host.front() == '[')
        throw SocketError(EINVAL, "not an IPv6 literal: " + std::string(host));
    const std::string name = host.empty() ? localHostName() : std::string(host);
    const LookupResult result = lookup(name);
    if (result.error != 0)
        throw SocketError(result.error, result.errorText);
    // A look-up that fills only addresses, such as systemLookup(), is served by firstAddress()
    // below, which throws when that list is empty too.
    if (!result.anyFamily.empty()) {
        SocketAddress first = result.anyFamily.front();
        first.setPort(0);
        return first;
    }
    return SocketAddress(firstAddress(result), 0);
}

} // namespace net
