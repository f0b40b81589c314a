// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "ui/feature.h"

#include "net/capturefile.h"

#include <QObject>
#include <QTimer>

#include <memory>

class FailureRule;
class UdpEndpoint;

namespace net {
struct ReceivedDatagram;
}

// Writes every datagram the endpoint receives to a pcap file, from start()
// until stop(), the endpoint's closing or a failed write. Records reach the
// disk at least once a second. A failed write ends the capture and is
// reported once, from the event loop; receiving goes on.
class Capture : public QObject, public Feature
{
    Q_OBJECT

public:
    Capture(UdpEndpoint &endpoint, FailureRule &failures, QObject *parent = nullptr);

    // Throws std::system_error, changing nothing, when the file cannot be made.
    void start(const QString &path);
    void stop();
    bool active() const { return m_file != nullptr; }

    QList<MenuEntry> menuEntries(MenuHost host) override;
    void close() override { stop(); }

private:
    void write(const net::ReceivedDatagram &datagram);
    void flush();
    void fail();

    FailureRule &m_failures;
    std::unique_ptr<net::CaptureFile> m_file;
    QTimer m_flush;
};
