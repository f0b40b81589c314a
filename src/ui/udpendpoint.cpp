// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/udpendpoint.h"

#include <QFile>

namespace {

// Records reach the disk at least this often.
constexpr int CaptureFlushMs = 1000;

timespec timespecOf(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto seconds = floor<std::chrono::seconds>(time);
    return {static_cast<time_t>(seconds.time_since_epoch().count()),
            static_cast<long>(duration_cast<nanoseconds>(time - seconds).count())};
}

} // namespace

UdpEndpoint::UdpEndpoint(QObject *parent)
    : QObject(parent)
    , m_handOver(m_server.handOverFd(), QSocketNotifier::Read)
{
    m_server.setOnUDPRead(
        [this](net::UdpServer &, std::string_view data, const net::SocketHandle &binding) {
            if (m_capture)
                capture(data, binding);
            emit UDPRead(*this, data, binding);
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

void UdpEndpoint::capture(std::string_view data, const net::SocketHandle &binding)
{
    const net::CaptureFile::Datagram datagram{timespecOf(binding.ArrivalTime),
                                              binding.PeerAddress,
                                              binding.PeerPort,
                                              binding.Destination,
                                              m_server.boundPort(),
                                              data};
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
