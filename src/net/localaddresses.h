// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/socketaddress.h"

#include <vector>

namespace net {

// The addresses of this host's interfaces as they were when last read.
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

    // For tests: the addresses to know.
    void setKnown(std::vector<SocketAddress> own);

private:
    std::vector<SocketAddress> m_own;
};

// Address and family alike, ports and scopes aside; an IPv4-mapped IPv6
// address equals its IPv4 address.
bool sameHost(const SocketAddress &one, const SocketAddress &other);

} // namespace net
