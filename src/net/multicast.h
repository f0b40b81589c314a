// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/socketaddress.h"

#include <string>
#include <string_view>

namespace net {

// A multicast group and the interface it is joined on.
struct MulticastGroup
{
    SocketAddress group;    // port 0
    unsigned interface = 0; // 0: the system's choice

    // "GROUP" or "GROUP@INTERFACE", the interface by its name where it has one.
    std::string text() const;

    friend bool operator==(const MulticastGroup &, const MulticastGroup &) = default;
};

// Reads "GROUP[@INTERFACE]": GROUP an IPv4 (224.0.0.0/4) or IPv6 (ff00::/8)
// multicast address, the IPv6 one with or without brackets, INTERFACE a name
// or an index. Throws SocketError: EINVAL for text that is not a multicast
// address, ENODEV for an interface this host does not have.
MulticastGroup multicastGroupFromText(std::string_view text);

// Joins or leaves the group on a socket of either family (an IPv4 group on a
// dual-stack socket too). Throws SocketError as the system refuses: joining
// twice, leaving a group not joined, an IPv6 group on an IPv4 socket.
void joinGroup(int socket, const MulticastGroup &group);
void leaveGroup(int socket, const MulticastGroup &group);

// Sends to groups of the group's family leave on its interface; nothing for
// the system's choice.
void setMulticastInterface(int socket, const MulticastGroup &group);

// The hop limit (0 to 255) and loopback of sends to groups, for IPv4 and, on
// an IPv6 socket, IPv6 too. Throws SocketError.
void setMulticastSending(int socket, int hops, bool loop);

// IP_MULTICAST_ALL (and IPV6_MULTICAST_ALL on an IPv6 socket): with it off
// the socket receives only the groups it joined itself. Throws SocketError.
void setMulticastAll(int socket, bool all);

} // namespace net
