// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"

#include "net/capturefile.h"
#include "net/socketaddress.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <memory>
#include <string>
#include <string_view>

class FailureRule;
class UdpEndpoint;

namespace net {
struct LoadCopies;
struct ReceivedDatagram;
} // namespace net

// Writes every datagram the endpoint receives or sends to a pcap file, in
// the order handled, from start() until stop(), the endpoint's closing or a
// failed write. A sent one's source is the endpoint's port at the address
// the system sends from to its destination (asked once per destination).
// A load's datagrams are written as the endpoint hands their copies over, up
// to what the load keeps between two hand-overs (net::LoadSender::MostCopies):
// the load never waits for the capture.
// Records reach the file at least once a second. A FIFO's reader is waited
// for, and a slow one caught up with, from the event loop: nothing waits for
// it but the closing (see net::CaptureFile). A failed write (a reader gone,
// too much waiting for one) ends the capture and is reported once, from the
// event loop; receiving goes on.
class Capture : public QObject, public Feature
{
    Q_OBJECT

public:
    Capture(UdpEndpoint &endpoint, FailureRule &failures, QObject *parent = nullptr);

    // Throws std::system_error, changing nothing, when the file cannot be made.
    void start(const QString &path);
    // Captures into a file already opened (and its header flushed); path
    // names it on the statistics strip.
    void start(std::unique_ptr<net::CaptureFile> file, const QString &path = {});
    // As start(), into the regular file at path through any symbolic link;
    // throws, changing nothing, for anything else (see regularFileAt()).
    void startInFile(const QString &path);
    void stop();
    bool active() const { return m_file != nullptr; }

    QList<MenuEntry> menuEntries(MenuHost host) override;
    void close() override { stop(); }
    // "捕获 name" while a capture runs.
    QString progressNote() const override;

private:
    void write(const net::ReceivedDatagram &datagram);
    void writeSent(std::string_view payload, const net::SocketAddress &destination);
    void writeLoad(const net::LoadCopies &copies, const net::SocketAddress &destination);
    net::SocketAddress sourceFor(const net::SocketAddress &destination);
    void flush();
    void pump();
    void watch();
    void fail();

    UdpEndpoint &m_endpoint;
    FailureRule &m_failures;
    std::map<std::string, net::SocketAddress> m_sources; // by destination address
    std::unique_ptr<net::CaptureFile> m_file;
    QString m_fileName;
    QTimer m_flush;
    QTimer m_awaitReader;
    std::unique_ptr<QSocketNotifier> m_room; // on m_file's descriptor
};
