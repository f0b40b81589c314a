// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/udpendpoint.h"

#include "core/hostlookupwait.h"

#include <QScopeGuard>

#include <algorithm>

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
    m_loadTimer.setInterval(TakeCopiesMs);
    connect(&m_loadTimer, &QTimer::timeout, this, &UdpEndpoint::takeLoadCopies);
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
    // A load ends with the endpoint, and says so before the closing does.
    const bool loading = !active && m_loadTimer.isActive();
    if (loading)
        m_server.stopLoad();
    m_server.setActive(active);
    if (loading)
        takeLoadCopies();
    if (!active)
        emit closed();
}

void UdpEndpoint::startLoad(const Destination &to, const net::LoadPlan &plan)
{
    const bool wasActive = Active();
    const auto noteOpening = qScopeGuard([&] {
        if (!wasActive && Active())
            m_openedBySend = true;
    });
    if (m_loadTimer.isActive()) {
        m_server.stopLoad();
        takeLoadCopies();
    }
    m_server.setCopyingLoad(loadWatched());
    m_loadDestination = m_server.startLoad(to.host.toLocal8Bit().toStdString(), to.port, plan);
    m_loadTimer.start();
}

bool UdpEndpoint::loadWatched() const
{
    return std::any_of(m_loadWatchers.begin(), m_loadWatchers.end(),
                       [](const auto &wanted) { return wanted(); });
}

void UdpEndpoint::watchLoadSends(std::function<bool()> wanted)
{
    m_loadWatchers.push_back(std::move(wanted));
}

// The load's copies cross over once it has ended too, so none is missed.
void UdpEndpoint::takeLoadCopies()
{
    const bool running = m_server.loadProgress().running;
    m_server.takeLoadCopies(m_loadCopies);
    if (!m_loadCopies.lengths.empty() || m_loadCopies.leftOut > 0)
        emit sentByLoad(m_loadCopies, m_loadDestination);
    m_server.setCopyingLoad(loadWatched());
    if (running)
        return;
    m_loadTimer.stop();
    emit loadEnded();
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
