// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/capturefile.h"
#include "net/receiveddatagram.h"
#include "net/udpserver.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <string_view>

// The UDP endpoint as the window sees it: a net::UdpServer together with its
// bridge into Qt's event loop. Whenever the loop runs (modal boxes' loops
// included), waiting hand-overs are taken and each datagram is emitted as
// UDPRead on this object's thread, one at a time and in order of receipt.
// While a capture runs, each datagram is first written to its file.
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
    // Closing also ends a capture.
    void setActive(bool active);

    void send(std::string_view host, std::int32_t port, std::string_view payload)
    {
        m_server.send(host, port, payload);
    }

    std::uint16_t boundPort() const { return m_server.boundPort(); }
    int receiveBufferSize() const { return m_server.receiveBufferSize(); }

    net::EndpointCounters counters() const { return m_server.counters(); }
    void resetCounters() { m_server.resetCounters(); }

    // Writes every datagram received from now on to a pcap file at path,
    // until stopCapture(), the endpoint's closing or a failed write. Throws
    // std::system_error, changing nothing, when the file cannot be made.
    void startCapture(const QString &path);
    void stopCapture();
    bool capturing() const { return m_capture != nullptr; }

signals:
    // The record and its payload are the endpoint's and are valid only while
    // the connected slots run; a slot must not close the endpoint.
    void UDPRead(UdpEndpoint &sender, const net::ReceivedDatagram &datagram);
    // The capture file could not be written; the capture has ended. Emitted
    // from the event loop, never from inside a hand-over.
    void captureFailed();

private:
    void capture(const net::ReceivedDatagram &datagram);
    void flushCapture();
    void failCapture();

    net::UdpServer m_server;
    std::unique_ptr<net::CaptureFile> m_capture;
    QTimer m_captureFlush;
    // Declared after the server, so it goes first.
    QSocketNotifier m_handOver;
};
