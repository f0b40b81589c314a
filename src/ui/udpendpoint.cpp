// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/udpendpoint.h"

// Ties m_server to Qt's event loop: the notifier watches the hand-over descriptor, and its
// activation runs the pending hand-overs, whose read callback emits the signals.
UdpEndpoint::UdpEndpoint(QObject *parent)
    : QObject(parent)
    , m_handOver(m_server.handOverFd(), QSocketNotifier::Read)
{
    m_server.setOnUDPRead([this](net::UdpServer &, const net::ReceivedDatagram &datagram) {
        emit received(datagram);
        emit UDPRead(*this, datagram);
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

void UdpEndpoint::setActive(bool active)
{
    m_server.setActive(active);
    // Emitted even if the endpoint was already inactive, but not when the server's setActive()
    // throws.
    if (!active)
        emit closed();
}

void UdpEndpoint::send(std::string_view host, std::int32_t port, std::string_view payload)
{
    // If this throws, sent is not emitted.
    const net::SocketAddress destination = m_server.send(host, port, payload);
    emit sent(payload, destination);
}
