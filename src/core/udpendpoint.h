// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/destination.h"

#include "net/receiveddatagram.h"
#include "net/udpserver.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <string_view>
#include <vector>

// The UDP endpoint as the program sees it: a net::UdpServer together with its
// bridge into Qt's event loop. Whenever the loop runs (modal boxes' loops
// included), waiting hand-overs are taken and each datagram is emitted once
// as received, on this object's thread, one at a time and in order of
// receipt, to each consumer in the order it connected: the features, which
// are built first, then the window or the run without one.
class UdpEndpoint : public QObject
{
    Q_OBJECT

public:
    explicit UdpEndpoint(QObject *parent = nullptr);
    // Closes an open endpoint while the bridge still stands.
    ~UdpEndpoint() override;

    std::int32_t DefaultPort() const { return m_server.DefaultPort(); }
    void setDefaultPort(std::int32_t port) { m_server.setDefaultPort(port); }
    bool Active() const { return m_server.Active(); }
    // false emits closed() once the endpoint is closed.
    void setActive(bool active);

    // Sends as net::UdpServer::send does, then tells the observers (sent).
    void send(std::string_view host, std::int32_t port, std::string_view payload);
    // The host's text in the local 8-bit encoding, as the system resolver takes it.
    void send(const Destination &to, std::string_view payload);
    // See net::UdpServer::addOpeningStep.
    void addOpeningStep(net::UdpServer::OpeningStep step)
    {
        m_server.addOpeningStep(std::move(step));
    }
    // See net::UdpServer::adjustOpenSocket, setOpeningPlan and dualStack.
    void adjustOpenSocket(const net::UdpServer::OpeningStep &step)
    {
        m_server.adjustOpenSocket(step);
    }
    void setOpeningPlan(net::UdpServer::OpeningPlan plan)
    {
        m_server.setOpeningPlan(std::move(plan));
    }
    bool dualStack() const { return m_server.dualStack(); }
    // See net::UdpServer::setHostLookup and setAnyFamilyLookup. Each look-up
    // runs off this thread, which waits for it as HostLookupWait does: the
    // system resolver's by default.
    void setHostLookup(net::HostLookup lookup);
    void setAnyFamilyLookup(net::HostLookup lookup);

    std::uint16_t boundPort() const { return m_server.boundPort(); }
    const std::vector<net::SocketHandle> &bindings() const { return m_server.Bindings(); }
    // Whether a send opened the endpoint (rather than setActive(true)).
    bool openedBySend() const { return m_openedBySend && Active(); }
    int receiveBufferSize() const { return m_server.receiveBufferSize(); }

    // How often a running load's copies are taken (sentByLoad).
    static constexpr int TakeCopiesMs = 20;
    // Starts a load as net::UdpServer::startLoad does, the host's text in
    // the local 8-bit encoding; loadEnded() follows once it has ended.
    void startLoad(const Destination &to, const net::LoadPlan &plan);
    // Ends a running load at once; loadEnded() follows from the event loop.
    void stopLoad() { m_server.stopLoad(); }
    net::LoadProgress loadProgress() const { return m_server.loadProgress(); }
    // Asked each time the load's copies are taken: whether anyone wants its
    // datagrams now (a capture, the sent lines); while none does, the load
    // copies nothing.
    void watchLoadSends(std::function<bool()> wanted);

    net::EndpointCounters counters() const { return m_server.counters(); }
    void resetCounters() { m_server.resetCounters(); }
    // See net::UdpServer::setMeasuring and takeMeasureInterval.
    void setMeasuring(bool on) { m_server.setMeasuring(on); }
    std::vector<net::StreamReport> takeMeasureInterval() { return m_server.takeMeasureInterval(); }
    // See net::UdpServer::startRoundTrips and takeRoundTrips.
    void startRoundTrips(std::uint32_t stream) { m_server.startRoundTrips(stream); }
    void stopRoundTrips() { m_server.stopRoundTrips(); }
    std::optional<net::RttReport> takeRoundTrips() { return m_server.takeRoundTrips(); }

signals:
    // The record and its payload are the endpoint's and are valid only while
    // the connected slots run; a slot must not close the endpoint.
    void received(const net::ReceivedDatagram &datagram);
    // A datagram went out to destination; payload is valid while the slots run.
    // handedOver: the system clock just before the datagram went to the system.
    void sent(std::string_view payload, const net::SocketAddress &destination,
              const timespec &handedOver);
    void closed();
    // What a running load sent since the last of these, while watched: about
    // every TakeCopiesMs, and once more as it ends.
    void sentByLoad(const net::LoadCopies &copies, const net::SocketAddress &destination);
    void loadEnded();
    // A destination was unreachable for what was sent to it (refusal.times
    // datagrams in a row), as soon as the system told.
    void refused(const net::Refusal &refusal);

private:
    void takeLoadCopies();
    void takeRefusals();
    bool loadWatched() const;

    net::UdpServer m_server;
    std::vector<std::function<bool()>> m_loadWatchers;
    net::SocketAddress m_loadDestination;
    net::LoadCopies m_loadCopies;
    QTimer m_loadTimer;
    bool m_openedBySend = false;
    std::vector<net::Refusal> m_refusals;
    // Declared after the server, so they go first.
    QSocketNotifier m_handOver;
    QSocketNotifier m_refusalNotifier;
};
