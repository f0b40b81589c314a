// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/udpendpoint.h"

#include "core/hostlookupwait.h"

#include <QScopeGuard>

UdpEndpoint::UdpEndpoint(QObject *parent)
    : QObject(parent)
    , m_handOver(m_server.handOverFd(), QSocketNotifier::Read)
{
    setHostLookup(net::systemLookup);
    setAnyFamilyLookup(net::systemLookupAnyFamily);
    m_server.setOnUDPRead([this](net::UdpServer &, const net::ReceivedDatagram &datagram) {
        emit received(datagram);
    });
    connect(&m_handOver, &QSocketNotifier::activated, this,
            [this] { m_server.runPendingHandOver(); });
}

UdpEndpoint::~UdpEndpoint()
{
    try {
        setActive(false);
    } catch (...) {
        // only refused from inside a read handler, where destruction is wrong anyway
    }
}

void UdpEndpoint::setHostLookup(net::HostLookup lookup)
{
    m_server.setHostLookup(HostLookupWait::offThread(std::move(lookup)));
}

void UdpEndpoint::setAnyFamilyLookup(net::HostLookup lookup)
{
    m_server.setAnyFamilyLookup(HostLookupWait::offThread(std::move(lookup)));
}

void UdpEndpoint::setActive(bool active)
{
    if (active && !Active())
        m_openedBySend = false;
    m_server.setActive(active);
    if (!active)
        emit closed();
}

void UdpEndpoint::send(std::string_view host, std::int32_t port, std::string_view payload)
{
    const bool wasActive = Active();
    // The opening stands even when the send itself then fails.
    const auto noteOpening = qScopeGuard([&] {
        if (!wasActive && Active())
            m_openedBySend = true;
    });
    const net::SocketAddress destination = m_server.send(host, port, payload);
    emit sent(payload, destination);
}

void UdpEndpoint::send(const Destination &to, std::string_view payload)
{
    send(to.host.toLocal8Bit().toStdString(), to.port, payload);
}
