// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/hostlookup.h"

#include "net/socketerror.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

LookupResult systemLookup(const std::string &name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;

    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    LookupResult result;
    if (rc != 0) {
        result.error = rc == EAI_SYSTEM ? errno : rc;
        result.errorText = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
        return result;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    for (const addrinfo *entry = list.get(); entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || !entry->ai_addr)
            continue;
        const auto *address = reinterpret_cast<const sockaddr_in *>(entry->ai_addr);
        result.addresses.push_back(Ipv4Address::fromNetworkOrder(address->sin_addr.s_addr));
    }
    return result;
}

std::string localHostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        throw SocketError::fromErrno();
    return name;
}

Ipv4Address firstAddress(const LookupResult &result)
{
    if (result.error != 0)
        throw SocketError(result.error, result.errorText);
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

} // namespace net
