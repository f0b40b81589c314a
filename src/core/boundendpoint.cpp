// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/boundendpoint.h"

#include "core/statistics.h"
#include "core/udpendpoint.h"

// Works out the bound address from the endpoint's present state at each call, for the statistics
// note and the port box's tip. Nothing is cached, so the text follows opening and closing. The
// registered callback holds this object's address and must not be called after its destruction.
BoundEndpoint::BoundEndpoint(const UdpEndpoint &endpoint, Statistics &statistics)
    : m_endpoint(endpoint)
{
    statistics.addNote([this] { return note(); });
}

QString BoundEndpoint::address() const
{
    if (!m_endpoint.Active())
        return {};
    const std::vector<net::SocketHandle> &bindings = m_endpoint.bindings();
    // With several bindings the first one speaks for all; with none, the default handle's values
    // decide the host.
    const net::SocketHandle binding = bindings.empty() ? net::SocketHandle{} : bindings.front();
    QString host = QString::fromStdString(binding.IP);
    if (host.isEmpty())
        host = binding.dualStack ? QStringLiteral("::") : QStringLiteral("0.0.0.0");
    // Brackets keep an IPv6 address's colons apart from the one before the port.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return host + QLatin1Char(':') + QString::number(m_endpoint.boundPort());
}

QString BoundEndpoint::note() const
{
    const QString bound = address();
    return bound.isEmpty() ? QString() : tr("本地 %1").arg(bound);
}

QString BoundEndpoint::portTip(std::optional<std::int32_t> portInBox) const
{
    if (!m_endpoint.Active())
        return {};
    // An empty portInBox equals no port, so a box without an integer gets the note.
    if (portInBox == std::int32_t(m_endpoint.boundPort()) && !m_endpoint.openedBySend())
        return {};
    return note();
}
