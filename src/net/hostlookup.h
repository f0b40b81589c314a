// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/ipv4address.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// What a name look-up found: the IPv4 addresses in the order the system gave
// them, or the look-up's error number and its text.
struct LookupResult
{
    std::vector<Ipv4Address> addresses;
    int error = 0;
    std::string errorText;
};

using HostLookup = std::function<LookupResult(const std::string &name)>;

// The system resolver (getaddrinfo), IPv4 only.
LookupResult systemLookup(const std::string &name);

// This host's own name (gethostname).
std::string localHostName();

// The first IPv4 address of a look-up; throws SocketError when it failed or
// found nothing.
Ipv4Address firstAddress(const LookupResult &result);

// The destination of a send: the forms of addressFromText first; anything
// else, the empty text included, through the look-up, where the empty name
// stands for this host's own name. Throws SocketError when nothing is found.
Ipv4Address resolveHost(std::string_view host, const HostLookup &lookup = systemLookup);

} // namespace net
