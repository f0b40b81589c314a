// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/ipv4address.h"
#include "net/socketaddress.h"

#include <functional>
#include <optional>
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
    // A look-up over both families (systemLookupAnyFamily): every address
    // found, IPv4 and IPv6, in the order the system gave them; port 0.
    std::vector<SocketAddress> anyFamily;
};

using HostLookup = std::function<LookupResult(const std::string &name)>;

// The system resolver (getaddrinfo), IPv4 only.
LookupResult systemLookup(const std::string &name);

// The system resolver over both families, without AI_ADDRCONFIG (which hides
// every address where only the loopback interface is up): fills anyFamily,
// and addresses with the IPv4 ones among them.
LookupResult systemLookupAnyFamily(const std::string &name);

// An interface named by its name ("eth0") or its index in decimal ("2").
// Throws SocketError (ENODEV) for one this host does not have.
unsigned interfaceIndex(std::string_view nameOrIndex);

// A numeric address read with inet_pton: dotted-quad IPv4, or IPv6 text,
// which may stand in brackets ("[::1]") and carry a scope after '%' (an
// interface name or index: "fe80::1%eth0"). Port 0. No value for anything
// else, "[::1]:5000" included. Throws SocketError (ENODEV) for a scope that
// names no interface of this host.
std::optional<SocketAddress> numericAddress(std::string_view text);

// This host's own name (gethostname).
std::string localHostName();

// The first IPv4 address of a look-up; throws SocketError when it failed or
// found nothing.
Ipv4Address firstAddress(const LookupResult &result);

// The destination of a send: the forms of addressFromText first; anything
// else, the empty text included, through the look-up, where the empty name
// stands for this host's own name. Throws SocketError when nothing is found.
Ipv4Address resolveHost(std::string_view host, const HostLookup &lookup = systemLookup);

// The destination of a send from a dual-stack socket: the forms of
// addressFromText first (LOCALHOST included), then numericAddress, then the
// look-up over both families (anyFamily, the first result taken), where the
// empty name stands for this host's own name. Text that begins with '[' is
// a bracketed literal or nothing. Port 0. Throws SocketError when nothing
// is found.
SocketAddress resolveHostAnyFamily(std::string_view host,
                                   const HostLookup &lookup = systemLookupAnyFamily);

} // namespace net
