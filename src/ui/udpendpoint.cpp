// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/udpendpoint.h"

#include <QFile>

namespace {

// Records reach the disk at least this often.
constexpr int CaptureFlushMs = 1000;

} // namespace

UdpEndpoint::UdpEndpoint(QObject *parent)
    : QObject(parent)
    , m_handOver(m_server.handOverFd(), QSocketNotifier::Read)
{
    m_server.setOnUDPRead([this](net::UdpServer &, const net::ReceivedDatagram &datagram) {
        if (m_capture)
            capture(datagram);
        emit UDPRead(*this, datagram);
    });
    connect(&m_handOver, &QSocketNotifier::activated, this,
            [this] { m_server.runPendingHandOver(); });
    m_captureFlush.setInterval(CaptureFlushMs);
    connect(&m_captureFlush, &QTimer::timeout, this, &UdpEndpoint::flushCapture);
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
    if (!active)
        stopCapture();
}

void UdpEndpoint::startCapture(const QString &path)
{
    auto file = std::make_unique<net::CaptureFile>(QFile::encodeName(path).toStdString());
    m_capture = std::move(file);
    m_captureFlush.start();
}

void UdpEndpoint::stopCapture()
{
    m_captureFlush.stop();
    m_capture.reset();
}

void UdpEndpoint::capture(const net::ReceivedDatagram &datagram)
{
    if (!m_capture->write(datagram))
        failCapture();
}

void UdpEndpoint::flushCapture()
{
    if (m_capture && !m_capture->flush())
        failCapture();
}

void UdpEndpoint::failCapture()
{
    stopCapture();
    // A box opened inside a hand-over would hold up the listener.
    QMetaObject::invokeMethod(this, &UdpEndpoint::captureFailed, Qt::QueuedConnection);
}
