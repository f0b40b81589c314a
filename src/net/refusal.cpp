// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/refusal.h"

#include "net/socketerror.h"
#include "net/udpsocket.h"

#include <cerrno>

#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>

namespace net {

namespace {

void switchOn(int socket, int level, int option)
{
    const int on = 1;
    if (::setsockopt(socket, level, option, &on, sizeof on) != 0)
        throw SocketError::fromErrno();
}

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

void queueSendErrors(int socket)
{
    switchOn(socket, IPPROTO_IP, IP_RECVERR);
    // A dual-stack socket hears of its IPv4 peers through IP_RECVERR.
    if (socketFamily(socket) == AF_INET6)
        switchOn(socket, IPPROTO_IPV6, IPV6_RECVERR);
}

bool queuesSendErrors(int socket) noexcept
{
    int on = 0;
    socklen_t length = sizeof on;
    return ::getsockopt(socket, IPPROTO_IP, IP_RECVERR, &on, &length) == 0 && on != 0;
}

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
    return std::nullopt;
}

} // namespace net
