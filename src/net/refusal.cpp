// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/refusal.h"

#include <cerrno>

#include <netinet/icmp6.h>
#include <netinet/ip_icmp.h>

namespace net {

namespace {

// Sorts errors of sends into refusals and the rest, and refusals into port, host or network.
// unreachableOf picks the table by the error's origin, since the two protocols number their types
// differently: 3 is "destination unreachable" in ICMP but "time exceeded" in ICMPv6.
// isQueuedRefusal works on a plain errno instead and cannot tell which destination refused.
std::optional<Unreachable> icmpUnreachable(std::uint8_t type, std::uint8_t code)
{
    if (type != ICMP_DEST_UNREACH)
        return std::nullopt;
    switch (code) {
    case ICMP_PORT_UNREACH: return Unreachable::Port;
    case ICMP_NET_UNREACH:
    case ICMP_NET_UNKNOWN:
    case ICMP_NET_ANO:
    case ICMP_NET_UNR_TOS: return Unreachable::Network;
    case ICMP_FRAG_NEEDED: return std::nullopt; // the path's MTU, not a refusal
    // Codes not named above, such as a prohibited host or an unreachable protocol, still count as
    // a refusal.
    default: return Unreachable::Host;
    }
}

std::optional<Unreachable> icmp6Unreachable(std::uint8_t type, std::uint8_t code)
{
    if (type != ICMP6_DST_UNREACH)
        return std::nullopt;
    switch (code) {
    case ICMP6_DST_UNREACH_NOPORT: return Unreachable::Port;
    case ICMP6_DST_UNREACH_NOROUTE: return Unreachable::Network;
    default: return Unreachable::Host;
    }
}

} // namespace

bool isQueuedRefusal(int error) noexcept
{
    return error == ECONNREFUSED || error == EHOSTUNREACH || error == ENETUNREACH
        || error == EHOSTDOWN;
}

std::optional<Unreachable> unreachableOf(const sock_extended_err &error) noexcept
{
    if (error.ee_origin == SO_EE_ORIGIN_ICMP)
        return icmpUnreachable(error.ee_type, error.ee_code);
    if (error.ee_origin == SO_EE_ORIGIN_ICMP6)
        return icmp6Unreachable(error.ee_type, error.ee_code);
    // Errors of another origin, such as those the local system raises itself, are no answer from
    // the network.
    return std::nullopt;
}

} // namespace net
