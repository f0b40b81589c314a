// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/udpendpoint.h"

#include "core/explainedsocketerror.h"
#include "core/hostlookupwait.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>

namespace {

// The step that helps past a failure the user can mend, for the box.
QString stepPast(const net::SocketError &error, bool opened)
{
    if (error.code() == EADDRINUSE && !opened)
        return QCoreApplication::translate("UdpEndpoint", "本地端口已被占用：请换一个端口");
    // An open socket refuses only a broadcast so.
    if (error.code() == EACCES && opened)
        return QCoreApplication::translate("UdpEndpoint", "允许广播未开启");
    return {};
}

// Runs action, telling the step past a socket failure of it where one helps.
template <typename Action>
void explainingFailures(const UdpEndpoint &endpoint, Action &&action)
{
    try {
        action();
    } catch (const ExplainedSocketError &) {
        throw;
    } catch (const net::SocketError &error) {
        const QString step = stepPast(error, endpoint.Active());
        if (step.isEmpty())
            throw;
        throw ExplainedSocketError(error, step);
    }
}

} // namespace

UdpEndpoint::UdpEndpoint(QObject *parent)
    : QObject(parent)
    , m_handOver(m_server.handOverFd(), QSocketNotifier::Read)
    , m_refusalNotifier(m_server.refusalFd(), QSocketNotifier::Read)
{
    setHostLookup(net::systemLookup);
    setAnyFamilyLookup(net::systemLookupAnyFamily);
    m_server.setOnUDPRead([this](net::UdpServer &, const net::ReceivedDatagram &datagram) {
        emit received(datagram);
    });
    connect(&m_handOver, &QSocketNotifier::activated, this,
            [this] { m_server.runPendingHandOver(); });
    connect(&m_refusalNotifier, &QSocketNotifier::activated, this, &UdpEndpoint::takeRefusals);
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
    explainingFailures(*this, [&] { m_server.setActive(active); });
    if (loading)
        takeLoadCopies();
    if (!active) {
        takeRefusals(); // the closing takes what is still queued
        emit closed();
    }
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

void UdpEndpoint::takeRefusals()
{
    m_server.takeRefusals(m_refusals);
    for (const net::Refusal &refusal : m_refusals)
        emit refused(refusal);
}

void UdpEndpoint::send(std::string_view host, std::int32_t port, std::string_view payload)
{
    const bool wasActive = Active();
    // The opening stands even when the send itself then fails.
    const auto noteOpening = qScopeGuard([&] {
        if (!wasActive && Active())
            m_openedBySend = true;
    });
    timespec handedOver{};
    net::SocketAddress destination;
    explainingFailures(*this,
                       [&] { destination = m_server.send(host, port, payload, &handedOver); });
    emit sent(payload, destination, handedOver);
}

void UdpEndpoint::send(const Destination &to, std::string_view payload)
{
    send(to.host.toLocal8Bit().toStdString(), to.port, payload);
}
