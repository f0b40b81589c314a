// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/ipwatch.h"

#include <utility>

namespace net {

// Resolves this host's own name through a replaceable look-up, anew at each localIP() call, since
// no answer is kept.
IpWatch::IpWatch(HostLookup lookup)
    : m_lookup(std::move(lookup))
{
}

void IpWatch::setLookup(HostLookup lookup)
{
    m_lookup = std::move(lookup);
}

std::string IpWatch::localIP() const
{
    return firstAddress(m_lookup(localHostName())).toString();
}

} // namespace net
