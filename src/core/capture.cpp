// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/capture.h"

#include "core/failurerule.h"
#include "core/regularfile.h"
#include "core/udpendpoint.h"

#include "net/receiveddatagram.h"
#include "net/sourceaddress.h"

#include <QFile>
#include <QFileInfo>

#include <ctime>

namespace {

// Records reach the file at least this often.
constexpr int FlushMs = 1000;
// How often a FIFO is tried again for a reader.
constexpr int AwaitReaderMs = 50;

} // namespace

Capture::Capture(UdpEndpoint &endpoint, FailureRule &failures, QObject *parent)
    : QObject(parent)
    , m_endpoint(endpoint)
    , m_failures(failures)
{
    // The timers only get their intervals here; start() and watch() set them running.
    m_flush.setInterval(FlushMs);
    connect(&m_flush, &QTimer::timeout, this, &Capture::flush);
    m_awaitReader.setInterval(AwaitReaderMs);
    connect(&m_awaitReader, &QTimer::timeout, this, &Capture::pump);
    connect(&endpoint, &UdpEndpoint::received, this, &Capture::write);
    connect(&endpoint, &UdpEndpoint::sent, this, &Capture::writeSent);
    connect(&endpoint, &UdpEndpoint::sentByLoad, this, &Capture::writeLoad);
    // active() is read at each call, so the answer follows start() and stop() without registering
    // again.
    endpoint.watchLoadSends([this] { return active(); });
    connect(&endpoint, &UdpEndpoint::closed, this, &Capture::stop);
}

void Capture::start(const QString &path)
{
    // The file is made before the other start() stops a running capture, so when making it throws,
    // that capture goes on.
    start(std::make_unique<net::CaptureFile>(QFile::encodeName(path).toStdString()), path);
}

void Capture::start(std::unique_ptr<net::CaptureFile> file, const QString &path)
{
    // Ends a capture still running and clears its timers, notifier and known sources before the
    // new file is taken.
    stop();
    m_file = std::move(file);
    m_fileName = QFileInfo(path).fileName();
    m_flush.start();
    // The new file may already be waiting for a reader or hold queued bytes, before any datagram
    // comes.
    watch();
}

void Capture::startInFile(const QString &path)
{
    start(regularFileAt(path));
}

// Does no harm when nothing is running, and start(), fail() and the endpoint's closing all rely on
// that.
void Capture::stop()
{
    m_flush.stop();
    m_awaitReader.stop();
    // The notifier goes before the file, as it must not outlive the descriptor it watches.
    m_room.reset();
    m_file.reset();
    m_sources.clear();
}

void Capture::write(const net::ReceivedDatagram &datagram)
{
    // The signals stay connected between captures, so datagrams also come here with no file open.
    if (!m_file)
        return;
    if (!m_file->write(datagram))
        fail();
    else
        watch();
}

void Capture::writeSent(std::string_view payload, const net::SocketAddress &destination)
{
    if (!m_file)
        return;
    net::ReceivedDatagram record;
    record.payload = payload;
    record.sender = sourceFor(destination);
    // sourceFor returns a copy, so the port is set on this record alone and the kept address stays
    // as it was.
    record.sender.setPort(m_endpoint.boundPort());
    record.destination = destination;
    record.wireLength = payload.size();
    clock_gettime(CLOCK_REALTIME, &record.arrival);
    write(record);
}

void Capture::writeLoad(const net::LoadCopies &copies, const net::SocketAddress &destination)
{
    std::string_view payloads = copies.payloads;
    // The payloads lie end to end and the lengths cut them apart: lengths 3 and 5 give bytes 0 to
    // 3, then 3 to 8. If a write fails midway, the file is gone and writeSent ignores the rest.
    for (const std::uint32_t length : copies.lengths) {
        writeSent(payloads.substr(0, length), destination);
        payloads.remove_prefix(length);
    }
}

net::SocketAddress Capture::sourceFor(const net::SocketAddress &destination)
{
    const std::string key = destination.ipText();
    const auto known = m_sources.find(key);
    if (known != m_sources.end())
        return known->second;
    // Kept until stop(), so a change of route during a capture does not change the source written
    // for a known destination.
    return m_sources.emplace(key, net::sourceAddressFor(destination)).first->second;
}

void Capture::flush()
{
    if (!m_file)
        return;
    if (!m_file->flush())
        fail();
    else
        watch();
}

// Reached from both the retry timer and the notifier; watch() then decides which of them is still
// needed.
void Capture::pump()
{
    if (!m_file)
        return;
    if (!m_file->pump())
        fail();
    else
        watch();
}

// Tries a FIFO again until its reader comes; writes what is queued as the
// target makes room.
void Capture::watch()
{
    if (m_file->waitingForReader()) {
        // Starting a running timer begins its interval again. As watch() runs after each record,
        // datagrams closer together than the interval would keep it from ever firing.
        if (!m_awaitReader.isActive())
            m_awaitReader.start();
        return;
    }
    m_awaitReader.stop();
    // With nothing queued the notifier is switched off, since a descriptor with room would
    // otherwise wake the event loop without end.
    if (m_file->queued() == 0) {
        if (m_room)
            m_room->setEnabled(false);
        return;
    }
    // A notifier is bound to one descriptor, so a new one is made when the file's descriptor is no
    // longer the one watched.
    if (!m_room || m_room->socket() != m_file->descriptor()) {
        m_room = std::make_unique<QSocketNotifier>(m_file->descriptor(), QSocketNotifier::Write);
        connect(m_room.get(), &QSocketNotifier::activated, this, &Capture::pump);
    }
    m_room->setEnabled(true);
}

void Capture::fail()
{
    // The text is copied out first, because stop() destroys the file that holds it.
    const QString cause =
        QStringLiteral("capture: %1").arg(QString::fromStdString(m_file->errorText()));
    stop();
    // A box opened inside a hand-over would hold up the listener.
    QMetaObject::invokeMethod(
        this, [this, cause] { m_failures.report(cause); }, Qt::QueuedConnection);
}

QString Capture::progressNote() const
{
    return active() ? tr("捕获 %1").arg(m_fileName) : QString();
}

// Offers one entry at a time, stop or start, according to whether a capture runs when the menu is
// asked for.
QList<MenuEntry> Capture::menuEntries(MenuHost host)
{
    if (host != MenuHost::ReceiveLog)
        return {};
    if (active())
        return {MenuEntry::action(tr("停止捕获"), [this] { stop(); })};
    return {MenuEntry::askSavePath(tr("开始捕获…"), tr("开始捕获"),
                                   QStringLiteral("pcap (*.pcap);;* (*)"), QStringLiteral("pcap"),
                                   [this](const QString &path) { startInFile(path); })};
}
