// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/boundendpoint.h"

#include "ui/statistics.h"
#include "ui/udpendpoint.h"

BoundEndpoint::BoundEndpoint(const UdpEndpoint &endpoint, Statistics &statistics)
    : m_endpoint(endpoint)
{
    statistics.addNote([this] { return note(); });
}

QString BoundEndpoint::note() const
{
    // The socket is bound to every local IPv4 address.
    return m_endpoint.Active() ? QStringLiteral("本地 0.0.0.0:%1").arg(m_endpoint.boundPort())
                               : QString();
}
