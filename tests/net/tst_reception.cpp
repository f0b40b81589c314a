// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "loopback.h"
#include "net/reception.h"
#include "net/udpsocket.h"

#include <QTest>

#include <net/if.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::LoopbackPeer;
using SystemClock = std::chrono::system_clock;

namespace {

// The cast is needed because the system clock may count in steps coarser than a nanosecond; it
// drops the remainder.
SystemClock::time_point timePoint(const timespec &time)
{
    return SystemClock::time_point(std::chrono::duration_cast<SystemClock::duration>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

// One datagram, by a single receive or by a batch receive of room for two.
net::Reception receiveOne(int socket, std::vector<char> &buffer, std::uint16_t port, bool batched)
{
    if (!batched)
        return net::receiveDatagram(socket, buffer, port);
    // Room for two with one datagram waiting: the batch has to return with what is there and not
    // wait to be filled.
    net::BatchReceiver receiver(2);
    const std::size_t slot = buffer.size();
    // The slots lie one after the other in a single block, so two need twice the size. Shrinking
    // the vector afterwards does not move it, and the first slot stays where the receiver wrote
    // it.
    buffer.resize(2 * slot);
    const int got = receiver.receive(socket, buffer.data(), slot, 2);
    buffer.resize(slot);
    if (got != 1) {
        net::Reception failed;
        // A negative result is an errno value with its sign turned. Any other wrong count gets
        // EMSGSIZE, just so that the caller's check for error 0 fails.
        failed.error = got < 0 ? -got : EMSGSIZE;
        return failed;
    }
    return receiver.reception(0, port);
}

} // namespace

// A datagram is taken in singly or in a batch, and both ways have to report the same details. The
// last two tests cover the edges of the socket's queue: nothing waiting, and more sent than it can
// hold.
class TestReception : public QObject
{
    Q_OBJECT

private slots:
    void reportsDatagramAndDetails_data();
    void reportsDatagramAndDetails();
    void nothingWaitingIsEagain();
    void datagramsCarryTheDropCount();
};

void TestReception::reportsDatagramAndDetails_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<bool>("batched");
    // The sizes run through both ways of receiving, with the suffix keeping the row names apart.
    // Around the buffer's 8192 bytes lie the two cases that matter: exactly full, and 9000, where
    // 808 bytes are cut.
    for (const bool batched : {false, true}) {
        const char *how = batched ? ", batched" : "";
        QTest::addRow("empty%s", how) << 0 << 8192 << batched;
        QTest::addRow("ordinary%s", how) << 100 << 8192 << batched;
        QTest::addRow("fills the buffer%s", how) << 8192 << 8192 << batched;
        QTest::addRow("longer than the buffer%s", how) << 9000 << 8192 << batched;
        QTest::addRow("largest%s", how) << 65507 << 8192 << batched;
    }
}

void TestReception::reportsDatagramAndDetails()
{
    QFETCH(int, size);
    QFETCH(int, bufferSize);
    QFETCH(bool, batched);
    net::FileDescriptor socket = net::openBoundUdpSocket(0);
    LoopbackPeer peer;
    std::string payload(std::size_t(size), '\0');
    // The pattern 1, 14, 27 and so on repeats only after 256 bytes, so bytes that are shifted or
    // missing do not go unnoticed.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 13 + 1);

    const std::uint16_t port = net::localPort(socket.get());
    // Taken before the send, as the arrival time checked below must fall between this moment and
    // the one after the receive.
    const auto before = SystemClock::now();
    QVERIFY(peer.sendTo(port, payload));
    QVERIFY(testing::readable(socket.get(), 2000ms));
    std::vector<char> buffer(std::size_t(bufferSize), '\0');
    const net::Reception got = receiveOne(socket.get(), buffer, port, batched);
    const auto after = SystemClock::now();

    QCOMPARE(got.error, 0);
    const net::ReceivedDatagram &datagram = got.datagram;
    // The length on the wire is reported even when the buffer was too small: 9000 here, while the
    // payload holds the 8192 bytes kept.
    QCOMPARE(datagram.wireLength, std::size_t(size));
    const std::size_t kept = std::min(datagram.wireLength, buffer.size());
    QVERIFY(std::string(buffer.data(), kept) == payload.substr(0, kept));
    // The payload points into the caller's buffer and is no copy, so it is good for as long as the
    // buffer is left alone.
    QCOMPARE(datagram.payload.data(), buffer.data());
    QCOMPARE(datagram.payload.size(), kept);
    QCOMPARE(datagram.sender.ipText(), std::string("127.0.0.1"));
    QCOMPARE(datagram.PeerIP(), std::string("127.0.0.1"));
    QCOMPARE(datagram.sender.port(), peer.port());
    QCOMPARE(datagram.PeerPort(), peer.port());
    QCOMPARE(datagram.destination.ipText(), std::string("127.0.0.1"));
    QCOMPARE(datagram.destination.port(), port);
    QCOMPARE(datagram.interfaceIndex, ::if_nametoindex("lo"));
    QVERIFY(timePoint(datagram.arrival) >= before);
    QVERIFY(timePoint(datagram.arrival) <= after);
    QCOMPARE(got.socketDrops, 0u);
    QVERIFY(!testing::readable(socket.get(), 0ms)); // consumed whole
}

void TestReception::nothingWaitingIsEagain()
{
    net::FileDescriptor socket = net::openBoundUdpSocket(0);
    char buffer[16];
    const net::Reception got = net::receiveDatagram(socket.get(), buffer, 0);
    QVERIFY(got.error == EAGAIN || got.error == EWOULDBLOCK);
    net::BatchReceiver receiver(1);
    // The batch receive gives its error as a negative number, where the single one puts a positive
    // errno value into the Reception.
    QCOMPARE(receiver.receive(socket.get(), buffer, sizeof buffer, 1), -EAGAIN);
}

void TestReception::datagramsCarryTheDropCount()
{
    constexpr int burst = 100;
    // The system raises a size of 1 to its own minimum, so a few datagrams still fit and the burst
    // gives both queued and dropped ones.
    net::FileDescriptor socket = net::openBoundUdpSocket(0, 1); // the smallest queue
    const std::uint16_t port = net::localPort(socket.get());
    LoopbackPeer peer;
    for (int i = 0; i < burst; ++i)
        QVERIFY(peer.sendTo(port, "burst"));
    const std::uint32_t dropped = net::socketDropCount(socket.get());
    // Without a drop the rest of the test would prove nothing.
    QVERIFY(dropped > 0);

    char buffer[64];
    int queued = 0;
    std::uint32_t carried = 0;
    // Empties the queue until the receive reports an error, which is how an empty queue shows.
    // That also makes room for the datagram sent below.
    for (net::Reception got = net::receiveDatagram(socket.get(), buffer, port); got.error == 0;
         got = net::receiveDatagram(socket.get(), buffer, port)) {
        ++queued;
        carried = got.socketDrops;
    }
    // A datagram of the burst was either queued or dropped: with 3 queued, 97 must have been
    // dropped.
    QCOMPARE(std::uint32_t(queued) + dropped, std::uint32_t(burst));
    QVERIFY(carried < dropped); // queued before the drops

    // The next datagram to get in brings the count along.
    QVERIFY(peer.sendTo(port, "after"));
    QVERIFY(testing::readable(socket.get(), 2000ms));
    const net::Reception after = net::receiveDatagram(socket.get(), buffer, port);
    QCOMPARE(after.error, 0);
    // The count goes with a datagram as it stood when that one was queued. This one came after the
    // burst, so it carries the full number of drops.
    QCOMPARE(after.socketDrops, dropped);
}

QTEST_APPLESS_MAIN(TestReception)
#include "tst_reception.moc"
