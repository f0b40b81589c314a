// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/socketaddress.h"

#include <vector>

namespace net {

// The addresses of this host's interfaces as they were when it was made, with
// each interface's broadcast address where it has one.
class LocalAddresses
{
public:
    // Empty: see refresh().
    LocalAddresses() = default;
    // Reads the interfaces again; keeps what it had when the system refuses.
    void refresh();

    // Whether address (its port aside) belongs to this host: a loopback
    // address or one of an interface.
    bool isOwn(const SocketAddress &address) const;
    // Whether a datagram sent to address went to more than this host: a
    // multicast address, the limited broadcast or an interface's broadcast.
    bool isGroup(const SocketAddress &address) const;

    // For tests: the addresses and broadcast addresses to know.
    void setKnown(std::vector<SocketAddress> own, std::vector<SocketAddress> broadcasts);

private:
    std::vector<SocketAddress> m_own;
    std::vector<SocketAddress> m_broadcasts;
};

// Address and family alike, ports and scopes aside; an IPv4-mapped IPv6
// address equals its IPv4 address.
bool sameHost(const SocketAddress &one, const SocketAddress &other);

} // namespace net
