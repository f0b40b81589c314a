// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/hostlookup.h"

#include <string>

namespace net {

// Answers the question "what is this host's address?": the first IPv4
// address that the look-up of the host's own name returns.
class IpWatch
{
public:
    explicit IpWatch(HostLookup lookup = systemLookup);

    // Dotted decimal; throws SocketError when the name does not resolve.
    std::string localIP() const;

    void setLookup(HostLookup lookup);
    // The look-up localIP() asks, to be run elsewhere with localHostName().
    const HostLookup &lookup() const { return m_lookup; }

private:
    HostLookup m_lookup;
};

} // namespace net
