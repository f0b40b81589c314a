// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "loopback.h"
#include "net/listener.h"
#include "net/socketerror.h"
#include "net/udpserver.h"

#include <QTest>

#include <netdb.h>

#include <atomic>
#include <future>
#include <cerrno>
#include <stdexcept>
#include <algorithm>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using net::SocketError;
using net::UdpServer;
using testing::LoopbackPeer;
using testing::runHandOversUntil;

namespace {

// What the handler saw of one datagram.
struct Seen
{
    // The payload is copied into a string, so it can be compared after the handler has returned.
    std::string data;
    std::string peerIP;
    std::uint16_t peerPort = 0;
    std::thread::id thread;
};

// Records every datagram handed to server.
std::vector<Seen> &record(UdpServer &server, std::vector<Seen> &seen)
{
    server.setOnUDPRead([&seen](UdpServer &, const net::ReceivedDatagram &d) {
        seen.push_back(
            {std::string(d.payload), d.PeerIP(), d.PeerPort(), std::this_thread::get_id()});
    });
    return seen;
}

std::string pattern(std::size_t size)
{
    // The factor 7 is odd, so 256 bytes in a row are all different: 3, 10, 17 and so on. Bytes
    // that are shifted, cut or swapped show up in a comparison.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

} // namespace

// The tests play the program's main thread. An open server receives on its listener thread, but
// its handler runs only when the test runs the hand-overs, through the helpers or
// runPendingHandOver, or when it closes the server. LoopbackPeer is the other end of the traffic.
// Ports come from the system, and tests that need a certain port skip if it is taken.
class TestUdpServer : public QObject
{
    Q_OBJECT

private slots:
    void startsClosed();
    void opensAtPortForms_data();
    void opensAtPortForms();
    void portHeldElsewhereFails();
    void openingTwiceKeepsThePort();
    void closingClosedDoesNothing();
    void reopeningOnAnotherPortFreesTheFirst();
    void openingStepsRunAtEachOpeningAndCanFailIt();

    void deliversBySize_data();
    void deliversBySize();
    void deliversInOrderOneAtATime();
    void deliversInOrderAcrossBatches();
    void listenerRunsAheadByAFewBatches();
    void stopRunsEveryQueuedBatchAndNothingAfter();
    void handOverRunFromAHandlerWaitsForItsBatch();
    void dropsReceiveErrorsAndHandlerFailures();
    void stopRunsPendingHandOver();
    void stopDuringStream();

    void sendsExactBytes_data();
    void sendsExactBytes();
    void sendTooLongThrowsAndStaysOpen();
    void sendOpensClosedEndpoint_data();
    void sendOpensClosedEndpoint();
    void sendTakesPortModulo_data();
    void sendTakesPortModulo();
    void sendResolvesBeforeOpening();
    void sendFailsWhenOpeningFails();
    void everyFailedSendCounts();
};

void TestUdpServer::startsClosed()
{
    UdpServer server;
    QCOMPARE(server.DefaultPort(), 0);
    QVERIFY(!server.Active());
    QVERIFY(server.Bindings().empty());
    QCOMPARE(server.boundPort(), 0);
    QCOMPARE(UdpServer::BufferSize, 8192);
    QVERIFY(!UdpServer::BroadcastEnabled);
    QVERIFY(!UdpServer::ThreadedEvent);
}

void TestUdpServer::opensAtPortForms_data()
{
    QTest::addColumn<qint32>("defaultPort");
    QTest::addColumn<int>("expected"); // -1: any port of the system's choosing

    // Only free at this moment: another program may take it before the row runs, which
    // opensAtPortForms checks again.
    const std::uint16_t free = testing::freePort();
    // clang-format off
    QTest::newRow("0: system's choice") << 0 << -1;
    QTest::newRow("65536 acts as 0") << 65536 << -1;
    QTest::newRow("free port") << qint32(free) << int(free);
    // Only the low 16 bits of the port count. With 40000 as the free port, 105536 here and -25536
    // in the next row both open 40000.
    QTest::newRow("free port + 65536") << qint32(free + 65536) << int(free);
    QTest::newRow("free port - 65536") << qint32(free - 65536) << int(free);
    QTest::newRow("-1 opens 65535") << -1 << 65535;
    // clang-format on
}

void TestUdpServer::opensAtPortForms()
{
    QFETCH(qint32, defaultPort);
    QFETCH(int, expected);
    // Rows that leave the choice to the system have -1 here and are not skipped.
    if (expected > 0 && !testing::portFree(std::uint16_t(expected)))
        QSKIP("the port is in use on this machine");

    UdpServer server;
    server.setDefaultPort(defaultPort);
    // The property keeps the number as it was set, for example 65536; only the port that is opened
    // is reduced to 16 bits.
    QCOMPARE(server.DefaultPort(), defaultPort);
    QVERIFY(!server.Active());
    server.setActive(true);
    QVERIFY(server.Active());
    QCOMPARE(server.Bindings().size(), 1u);
    QCOMPARE(server.Bindings()[0].IP, std::string());
    // The binding shows the port asked for, 0 when the system chooses, while boundPort tells the
    // one actually held.
    QCOMPARE(server.Bindings()[0].Port, std::uint16_t(defaultPort));
    if (expected < 0)
        QVERIFY(server.boundPort() != 0);
    else
        QCOMPARE(int(server.boundPort()), expected);
    QVERIFY(!testing::portFree(server.boundPort()));
    QVERIFY(server.receiveBufferSize() > 0);
}

void TestUdpServer::portHeldElsewhereFails()
{
    LoopbackPeer holder; // bound to 127.0.0.1, which the wildcard bind overlaps
    QVERIFY(holder.bound());
    UdpServer server;
    server.setDefaultPort(holder.port());
    // Counted before the attempt, so that a socket or thread left behind by the failed opening
    // shows as a higher count afterwards.
    const int descriptors = testing::countEntries("/proc/self/fd");
    const int threads = testing::countEntries("/proc/self/task");
    try {
        server.setActive(true);
        QFAIL("opening on a held port succeeded");
    } catch (const SocketError &error) {
        // The system's own error number must reach the caller, who can then tell a port in use
        // from other failures.
        QCOMPARE(error.code(), EADDRINUSE);
    }
    QCOMPARE(testing::countEntries("/proc/self/fd"), descriptors);
    QCOMPARE(testing::countEntries("/proc/self/task"), threads);
    QVERIFY(!server.Active());
    QVERIFY(server.Bindings().empty());
    QCOMPARE(server.boundPort(), 0);

    server.setDefaultPort(0); // another port may be tried at once
    server.setActive(true);
    QVERIFY(server.Active());
}

void TestUdpServer::openingTwiceKeepsThePort()
{
    UdpServer server;
    server.setActive(true);
    const std::uint16_t first = server.boundPort();
    // The new default port is only for the next opening; the second setActive(true) must leave the
    // open socket as it is.
    server.setDefaultPort(testing::freePort());
    server.setActive(true);
    QVERIFY(server.Active());
    QCOMPARE(server.boundPort(), first);
    QCOMPARE(server.Bindings().size(), 1u);
    // Still the 0 asked for when it was opened, not the default port set since.
    QCOMPARE(server.Bindings()[0].Port, 0);
}

void TestUdpServer::openingStepsRunAtEachOpeningAndCanFailIt()
{
    UdpServer server;
    std::vector<int> sockets;
    bool refuse = false;
    // The step gets the socket's descriptor. Throwing from it makes the opening fail, as refuse
    // does further down.
    server.addOpeningStep([&](int socket) {
        sockets.push_back(socket);
        if (refuse)
            throw SocketError(EINVAL, "refused");
    });
    server.setActive(true);
    server.setActive(false);
    server.setActive(true);
    // Opened, closed and opened again: two runs, so closing does not run the steps.
    QCOMPARE(sockets.size(), 2u);
    QVERIFY(sockets[1] >= 0);
    server.setActive(false);

    refuse = true;
    // Taken while the server is closed, so the same count after the refusal shows that the new
    // socket was closed again.
    const int descriptors = testing::countEntries("/proc/self/fd");
    QVERIFY_THROWS_EXCEPTION(SocketError, server.setActive(true));
    QVERIFY(!server.Active());
    QCOMPARE(testing::countEntries("/proc/self/fd"), descriptors);
}

void TestUdpServer::closingClosedDoesNothing()
{
    UdpServer server;
    server.setActive(false);
    QVERIFY(!server.Active());
    server.setActive(true);
    server.setActive(false);
    // A second close in a row must be as harmless as closing a server never opened.
    server.setActive(false);
    QVERIFY(!server.Active());
    QVERIFY(server.Bindings().empty());
    QCOMPARE(server.boundPort(), 0);
    // With no socket there is no buffer to report, so the size is 0 rather than the last known
    // one.
    QCOMPARE(server.receiveBufferSize(), 0);
}

void TestUdpServer::reopeningOnAnotherPortFreesTheFirst()
{
    const std::uint16_t first = testing::freePort();
    UdpServer server;
    server.setDefaultPort(first);
    server.setActive(true);
    QCOMPARE(server.boundPort(), first);
    server.setActive(false);
    QVERIFY(testing::portFree(first)); // free at once

    std::uint16_t second = testing::freePort();
    // The first port is free again by now, so the system may offer it once more; ask another time
    // in that case.
    if (second == first)
        second = testing::freePort();
    server.setDefaultPort(second);
    server.setActive(true);
    QCOMPARE(server.boundPort(), second);
    QCOMPARE(server.Bindings()[0].Port, second);
    QVERIFY(testing::portFree(first));
}

void TestUdpServer::deliversBySize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("delivered");
    // clang-format off
    QTest::newRow("empty") << 0 << true;
    QTest::newRow("one byte") << 1 << true;
    QTest::newRow("8192 bytes") << 8192 << true;
    // One byte over BufferSize: the datagram is dropped whole, not handed on cut to 8192 bytes.
    QTest::newRow("8193 bytes") << 8193 << false;
    // clang-format on
}

void TestUdpServer::deliversBySize()
{
    QFETCH(int, size);
    QFETCH(bool, delivered);

    UdpServer server;
    std::vector<Seen> seen;
    record(server, seen);
    server.setActive(true);
    LoopbackPeer peer;
    const std::string payload = pattern(std::size_t(size));
    QVERIFY(peer.sendTo(server.boundPort(), payload));
    // Follows the datagram under test, so once it arrives the first has been dealt with, and its
    // absence means dropped rather than late.
    QVERIFY(peer.sendTo(server.boundPort(), "next"));

    const std::size_t expected = delivered ? 2 : 1;
    QVERIFY(runHandOversUntil(server, [&] { return seen.size() >= expected; }));
    // Waits a little beyond the expected count, so that one datagram too many would be seen.
    testing::runHandOversFor(server, 50ms);
    QCOMPARE(seen.size(), expected);
    if (delivered)
        QVERIFY(seen.front().data == payload);
    QCOMPARE(seen.back().data, std::string("next"));
    for (const Seen &one : seen) {
        QCOMPARE(one.peerIP, std::string("127.0.0.1"));
        QCOMPARE(one.peerPort, peer.port());
        // The handler must have run on the thread that ran the hand-over, not on the listener's.
        QVERIFY(one.thread == std::this_thread::get_id());
    }
}

void TestUdpServer::deliversInOrderOneAtATime()
{
    constexpr int count = 20;
    UdpServer server;
    std::vector<std::string> got;
    int running = 0;
    int mostRunning = 0;
    bool elsewhere = false;
    const std::thread::id handing = std::this_thread::get_id();
    server.setOnUDPRead([&](UdpServer &, const net::ReceivedDatagram &d) {
        // The listener may read ahead while a handler runs, but handlers run
        // one at a time, on the thread that runs the hand-overs.
        elsewhere = elsewhere || std::this_thread::get_id() != handing;
        // Would reach 2 if a second handler started before the first had counted itself out again.
        mostRunning = std::max(mostRunning, ++running);
        got.emplace_back(d.payload);
        // Holds up the first handler while the other datagrams arrive, which gives overlapping
        // calls a chance to show.
        if (got.size() == 1)
            std::this_thread::sleep_for(50ms);
        --running;
    });
    server.setActive(true);
    LoopbackPeer peer;
    for (int i = 0; i < count; ++i)
        QVERIFY(peer.sendTo(server.boundPort(), std::to_string(i)));

    QVERIFY(runHandOversUntil(server, [&] { return got.size() >= count; }));
    QCOMPARE(mostRunning, 1);
    QVERIFY(!elsewhere);
    QCOMPARE(got.size(), std::size_t(count));
    for (int i = 0; i < count; ++i)
        QCOMPARE(got[std::size_t(i)], std::to_string(i));
}

void TestUdpServer::deliversInOrderAcrossBatches()
{
    // Batches that end on a full batch, mid-way and on long datagrams the
    // listener drops between the others.
    constexpr int count = 3 * int(net::Listener::BatchSize) + 5;
    UdpServer server;
    std::vector<std::string> got;
    server.setOnUDPRead(
        [&](UdpServer &, const net::ReceivedDatagram &d) { got.emplace_back(d.payload); });
    server.setActive(true);
    LoopbackPeer peer;
    for (int i = 0; i < count; ++i) {
        QVERIFY(peer.sendTo(server.boundPort(), std::to_string(i)));
        // One long datagram at 0, 50, 100 and so on. For a count of 101 that makes three, and 101
        // / 50 + 1 = 3; the formula used below fits as long as count is not a multiple of 50.
        if (i % 50 == 0)
            QVERIFY(peer.sendTo(server.boundPort(), std::string(UdpServer::BufferSize + 1, 'x')));
    }
    QVERIFY(runHandOversUntil(server, [&] { return got.size() >= count; }));
    // Closed before the counters are read, so that the listener has ended and they no longer
    // change.
    server.setActive(false);
    QCOMPARE(got.size(), std::size_t(count));
    for (int i = 0; i < count; ++i)
        QCOMPARE(got[std::size_t(i)], std::to_string(i));
    const net::EndpointCounters counters = server.counters();
    QCOMPARE(counters.received, std::uint64_t(count));
    QCOMPARE(counters.droppedLong, std::uint64_t(count / 50 + 1));
    // The dropped long datagrams are accounted for along with those received, so nothing sent goes
    // missing from the sum.
    QCOMPARE(counters.datagramsAccounted(), std::uint64_t(count + count / 50 + 1));
}

void TestUdpServer::listenerRunsAheadByAFewBatches()
{
    // Tests the queue alone, without sockets: other threads deliver as the listener would, and
    // this one runs the batches as the main thread would.
    net::HandOver handOver;
    handOver.listenerStarting();
    std::vector<net::ReceivedDatagram> records(net::HandOver::Depth);
    // The length serves as a label, by which the order of the runs is checked at the end.
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].wireLength = i;
    // The first Depth - 1 batches are queued without waiting for the main
    // thread; the next waits until the oldest has run.
    auto ahead = std::async(std::launch::async, [&] {
        // Stops one short of the last record, which is kept for the delivery that has to wait.
        for (std::size_t i = 0; i + 1 < records.size(); ++i)
            handOver.deliver(std::span(&records[i], 1));
    });
    QVERIFY(ahead.wait_for(5s) == std::future_status::ready);
    auto blocked =
        std::async(std::launch::async, [&] { handOver.deliver(std::span(&records.back(), 1)); });
    // Still not done after 50 ms: with the queue at its limit, deliver holds its caller back
    // instead of dropping the batch.
    QVERIFY(blocked.wait_for(50ms) == std::future_status::timeout);

    std::vector<std::size_t> ran;
    QVERIFY(testing::readable(handOver.fd(), 2000ms));
    const auto note = [&](const net::ReceivedDatagram &d) { ran.push_back(d.wireLength); };
    // Running what is pending makes room, which must release the waiting delivery.
    QVERIFY(handOver.runPending(note));
    QVERIFY(blocked.wait_for(5s) == std::future_status::ready);
    // Announced before the final run because this thread plays both sides: it could not announce
    // the end from inside that call.
    handOver.listenerEnded();
    handOver.runUntilListenerEnded(note);
    QCOMPARE(ran.size(), records.size());
    for (std::size_t i = 0; i < ran.size(); ++i)
        QCOMPARE(ran[i], i);
    // Returns false once nothing is left to run.
    QVERIFY(!handOver.runPending(note));
}

void TestUdpServer::stopRunsEveryQueuedBatchAndNothingAfter()
{
    // More than the listener can queue, so that it waits with its batches
    // full and one cut short when the stop comes.
    constexpr int count = int((net::HandOver::Depth + 2) * net::Listener::BatchSize) + 7;
    UdpServer server;
    std::vector<int> handled;
    server.setOnUDPRead([&](UdpServer &, const net::ReceivedDatagram &d) {
        handled.push_back(std::stoi(std::string(d.payload)));
    });
    server.setActive(true);
    LoopbackPeer peer;
    for (int i = 0; i < count; ++i)
        QVERIFY(peer.sendTo(server.boundPort(), std::to_string(i)));
    // The listener takes no more once its batches are all queued.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    std::uint64_t taken = 0;
    auto since = std::chrono::steady_clock::now();
    // Ends when the count of received datagrams has not moved for 200 ms, or after 5 seconds.
    // Requiring taken > 0 keeps it from stopping before the first datagram has come in.
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        const std::uint64_t now = server.counters().received;
        if (now != taken) {
            taken = now;
            since = std::chrono::steady_clock::now();
        } else if (taken > 0 && std::chrono::steady_clock::now() - since > 200ms) {
            break;
        }
    }
    QVERIFY(taken > 0);
    // The listener may never hold more than its batches have room for; what is beyond that waits
    // in the socket.
    QVERIFY(taken <= net::HandOver::Depth * net::Listener::BatchSize);
    // No hand-over has been run yet, so no handler may have been called, however much is queued.
    QVERIFY(handled.empty());

    // Closing runs the queued batches on this thread, which also frees the listener from its wait
    // so that it can end.
    server.setActive(false);
    const net::EndpointCounters counters = server.counters();
    QCOMPARE(handled.size(), std::size_t(counters.received));
    // The handled ones are 0, 1, 2 and so on without a gap: the stop cuts off the end of the
    // stream and loses nothing from its middle.
    for (std::size_t i = 0; i < handled.size(); ++i)
        QCOMPARE(handled[i], int(i));
    // Those sent but never handed over must turn up in the other counters, so the sum is still
    // everything sent.
    QCOMPARE(counters.datagramsAccounted(), std::uint64_t(count));
    QVERIFY(!testing::readable(server.handOverFd(), 0ms));
    // One more run after the stop must find nothing and call no handler.
    server.runPendingHandOver();
    QCOMPARE(handled.size(), std::size_t(counters.received));
}

void TestUdpServer::handOverRunFromAHandlerWaitsForItsBatch()
{
    // As when a handler opens a modal box, whose event loop looks at the
    // hand-over again: what came after must wait for the handler's return.
    UdpServer server;
    std::vector<std::string> got;
    std::size_t seenInside = 0;
    LoopbackPeer peer;
    server.setOnUDPRead([&](UdpServer &self, const net::ReceivedDatagram &d) {
        got.emplace_back(d.payload);
        // Only the first datagram starts the nested run; the second is just recorded.
        if (d.payload != "first")
            return;
        peer.sendTo(self.boundPort(), "second");
        // Gives the second datagram time to be handed over, so that the nested run really has the
        // chance to take it too early.
        testing::readable(self.handOverFd(), 2000ms);
        self.runPendingHandOver();
        // Must be 1: the nested run returned without handing over the second datagram, which comes
        // after this handler has returned.
        seenInside = got.size();
    });
    server.setActive(true);
    QVERIFY(peer.sendTo(server.boundPort(), "first"));
    QVERIFY(runHandOversUntil(server, [&] { return got.size() >= 2; }));
    QCOMPARE(seenInside, 1u);
    QCOMPARE(got, (std::vector<std::string>{"first", "second"}));
}

void TestUdpServer::dropsReceiveErrorsAndHandlerFailures()
{
    UdpServer server;
    std::vector<std::string> got;
    server.setOnUDPRead([&](UdpServer &, const net::ReceivedDatagram &d) {
        got.emplace_back(d.payload);
        // Recorded before the throw, so the test sees that this datagram was handled once and that
        // the next still came.
        if (d.payload == "throw")
            throw std::runtime_error("handler failure");
    });
    server.setActive(true);

    // A send to a port where nothing listens makes the next receive report
    // a refusal, which the listener drops.
    const std::uint16_t nobody = testing::freePort();
    server.send("127.0.0.1", nobody, "anyone?");
    LoopbackPeer peer;
    QVERIFY(peer.sendTo(server.boundPort(), "throw"));
    QVERIFY(peer.sendTo(server.boundPort(), "after"));
    QVERIFY(runHandOversUntil(server, [&] { return got.size() >= 2; }));
    QCOMPARE(got, (std::vector<std::string>{"throw", "after"}));
    QVERIFY(server.Active());
}

void TestUdpServer::stopRunsPendingHandOver()
{
    UdpServer server;
    std::vector<Seen> seen;
    record(server, seen);
    server.setActive(true);
    LoopbackPeer peer;
    QVERIFY(peer.sendTo(server.boundPort(), "pending"));
    QVERIFY(testing::readable(server.handOverFd(), 2000ms)); // handed over, not run

    server.setActive(false); // must run it, not deadlock
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].data, std::string("pending"));
    QVERIFY(!testing::readable(server.handOverFd(), 0ms));
    // The batch was run by the stop and must not be run a second time.
    server.runPendingHandOver();
    QCOMPARE(seen.size(), 1u);
}

void TestUdpServer::stopDuringStream()
{
    constexpr int total = 20000;
    UdpServer server;
    std::vector<int> handled;
    server.setOnUDPRead([&](UdpServer &, const net::ReceivedDatagram &d) {
        handled.push_back(std::stoi(std::string(d.payload)));
    });
    server.setActive(true);
    const std::uint16_t port = server.boundPort();

    std::atomic<bool> quit = false;
    // Sends from its own thread and socket, so that datagrams keep arriving while this thread
    // stops the server. The deadline ends it even if quit is never set.
    std::thread sender([port, &quit] {
        LoopbackPeer peer;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (int i = 0; i < total && !quit && std::chrono::steady_clock::now() < deadline; ++i) {
            peer.sendTo(port, std::to_string(i));
            // A pause of 1 ms after every 64 datagrams keeps the stream from overrunning the
            // receive buffer all at once.
            if (i % 64 == 63)
                std::this_thread::sleep_for(1ms);
        }
    });

    // Kept in a variable and checked after the join: a failing QVERIFY returns at once, and
    // destroying a thread that was not joined ends the program.
    const bool started = runHandOversUntil(server, [&] { return handled.size() >= 200; });
    // Leave the listener blocked on a hand-over when the stop comes.
    testing::readable(server.handOverFd(), 500ms);
    server.setActive(false);
    const std::size_t atStop = handled.size();
    // The sender is still at work here, so a hand-over made after the stop would show as a higher
    // count.
    testing::runHandOversFor(server, 200ms);
    quit = true;
    sender.join();

    QVERIFY(started);
    QCOMPARE(handled.size(), atStop); // nothing after the stop returned
    // Numbers may be missing, since UDP can lose datagrams under this load, but they must keep
    // rising.
    for (std::size_t i = 1; i < handled.size(); ++i)
        QVERIFY2(handled[i] > handled[i - 1], "a datagram handled twice or out of order");
}

void TestUdpServer::sendsExactBytes_data()
{
    QTest::addColumn<QByteArray>("payload");
    // clang-format off
    QTest::newRow("text") << QByteArray("41 42 43");
    // The length is given because the text has NULs at both ends and would otherwise be read as
    // empty.
    QTest::newRow("NULs") << QByteArray("\0A\0", 3);
    QTest::newRow("CR LF") << QByteArray("line\r\nline");
    QTest::newRow("empty") << QByteArray();
    // The most an IPv4 datagram can carry: 65535 less 20 bytes of IP header and 8 of UDP header.
    QTest::newRow("65507 bytes") << QByteArray::fromStdString(pattern(65507));
    // clang-format on
}

void TestUdpServer::sendsExactBytes()
{
    QFETCH(QByteArray, payload);
    LoopbackPeer peer;
    UdpServer server;
    server.setActive(true);
    // Passing the size keeps the NULs, and for the empty row makes a datagram with no bytes, which
    // must still be sent.
    server.send("127.0.0.1", peer.port(), std::string_view(payload.constData(), payload.size()));

    const auto got = peer.receive();
    QVERIFY(got);
    QCOMPARE(QByteArray::fromStdString(got->data), payload);
    // Sent from the listening socket itself, so that an answer to the sender's port reaches the
    // server.
    QCOMPARE(got->port, server.boundPort());
    QCOMPARE(got->address, htonl(INADDR_LOOPBACK));
}

void TestUdpServer::sendTooLongThrowsAndStaysOpen()
{
    LoopbackPeer peer;
    UdpServer server;
    server.setActive(true);
    const std::uint16_t port = server.boundPort();
    try {
        // One byte over the largest IPv4 payload, which the system refuses with EMSGSIZE.
        server.send("127.0.0.1", peer.port(), pattern(65508));
        QFAIL("an oversized datagram was sent");
    } catch (const SocketError &error) {
        QCOMPARE(error.code(), EMSGSIZE);
    }
    QVERIFY(server.Active());
    QCOMPARE(server.boundPort(), port);
    // Nothing may arrive, not even a datagram cut to the size that fits.
    QVERIFY(!peer.receive(100ms));
}

// Whichever step fails, the send counts as failed; a look-up given up
// because the program ends is no failure.
void TestUdpServer::everyFailedSendCounts()
{
    LoopbackPeer holder;
    LoopbackPeer peer;
    UdpServer server;
    // Stands in for the system's look-up: one name throws EINTR, as when the program ends, and any
    // other comes back as unknown.
    server.setHostLookup([](const std::string &name) {
        if (name == "given-up.test")
            throw SocketError(EINTR, "look-up of " + name + " given up");
        net::LookupResult result;
        result.error = EAI_NONAME;
        result.errorText = "unknown name";
        return result;
    });
    QVERIFY_THROWS_EXCEPTION(SocketError, server.send("unknown.test", peer.port(), "x"));
    QCOMPARE(server.counters().sendFailures, 1u);
    QVERIFY_THROWS_EXCEPTION(SocketError, server.send("given-up.test", peer.port(), "x"));
    // Unchanged at 1, though the send did throw: EINTR is the one failure that is not counted.
    QCOMPARE(server.counters().sendFailures, 1u);
    // Both look-ups failed before the server was opened, so it is still closed and this held port
    // makes the next step, opening, fail.
    server.setDefaultPort(holder.port());
    QVERIFY_THROWS_EXCEPTION(SocketError, server.send("127.0.0.1", peer.port(), "x"));
    QCOMPARE(server.counters().sendFailures, 2u);
    // Lets the opening succeed, so that only the sending itself is left to fail, on a payload of
    // one byte too many.
    server.setDefaultPort(0);
    QVERIFY_THROWS_EXCEPTION(SocketError,
                             server.send("127.0.0.1", peer.port(), std::string(65508, 'f')));
    QCOMPARE(server.counters().sendFailures, 3u);
    QCOMPARE(server.counters().sent, 0u);
}

void TestUdpServer::sendOpensClosedEndpoint_data()
{
    QTest::addColumn<bool>("systemPort");
    // clang-format off
    QTest::newRow("DefaultPort 0") << true;
    QTest::newRow("DefaultPort set") << false;
    // clang-format on
}

void TestUdpServer::sendOpensClosedEndpoint()
{
    QFETCH(bool, systemPort);
    LoopbackPeer peer;
    UdpServer server;
    std::vector<Seen> seen;
    record(server, seen);
    // Zero leaves the choice to the system; otherwise the test knows the port and can check that
    // the send opened that one.
    const std::uint16_t local = systemPort ? 0 : testing::freePort();
    server.setDefaultPort(local);

    // The server was never opened: the send has to do it. The capitals check that a host name is
    // taken in any case.
    server.send("LocalHost", peer.port(), "hello");
    QVERIFY(server.Active());
    if (!systemPort)
        QCOMPARE(server.boundPort(), local);
    const auto got = peer.receive();
    QVERIFY(got);
    QCOMPARE(got->data, std::string("hello"));
    QCOMPARE(got->port, server.boundPort());

    // Goes to the port the datagram came from. Its arrival shows that a server opened by a send
    // also listens, just as one opened by setActive.
    QVERIFY(peer.sendTo(got->port, "reply"));
    QVERIFY(runHandOversUntil(server, [&] { return !seen.empty(); }));
    QCOMPARE(seen[0].data, std::string("reply"));
    QCOMPARE(seen[0].peerIP, std::string("127.0.0.1"));
    QCOMPARE(seen[0].peerPort, peer.port());
}

void TestUdpServer::sendTakesPortModulo_data()
{
    QTest::addColumn<qint32>("port");
    QTest::addColumn<int>("arrivesAt");
    const std::uint16_t free = testing::freePort();
    // clang-format off
    QTest::newRow("70000 goes to 4464") << 70000 << 4464;
    QTest::newRow("-1 goes to 65535") << -1 << 65535;
    QTest::newRow("free port + 65536") << qint32(free + 65536) << int(free);
    QTest::newRow("free port - 65536") << qint32(free - 65536) << int(free);
    // Sets the upper bits but not the sign, so the number is large and positive while its low 16
    // bits are still the free port.
    QTest::newRow("high bits ignored") << qint32(free | 0x7FFF0000) << int(free);
    // clang-format on
}

void TestUdpServer::sendTakesPortModulo()
{
    QFETCH(qint32, port);
    QFETCH(int, arrivesAt);
    // Bound to the port the send should end up at, so receiving the datagram is the proof. The
    // fixed ports may be taken by another program.
    LoopbackPeer peer(static_cast<std::uint16_t>(arrivesAt));
    if (!peer.bound())
        QSKIP("the port is in use on this machine");
    UdpServer server;
    server.send("127.0.0.1", port, "modulo");
    const auto got = peer.receive();
    QVERIFY(got);
    QCOMPARE(got->data, std::string("modulo"));
}

void TestUdpServer::sendResolvesBeforeOpening()
{
    LoopbackPeer peer;
    UdpServer server;
    std::vector<std::string> asked;
    // Notes each name in order, so the test can tell how often and when the server asked.
    server.setHostLookup([&asked](const std::string &name) {
        asked.push_back(name);
        net::LookupResult result;
        if (name == "peer.test") {
            result.addresses.push_back(*net::addressFromText("127.0.0.1"));
        } else {
            result.error = EAI_NONAME;
            result.errorText = "unknown name";
        }
        return result;
    });

    QVERIFY_THROWS_EXCEPTION(SocketError, server.send("unknown.test", peer.port(), "x"));
    // The unknown name stopped the send before the socket was opened, so a failed look-up leaves
    // no port held.
    QVERIFY(!server.Active());
    QVERIFY(server.Bindings().empty());

    server.send("peer.test", peer.port(), "named");
    QVERIFY(server.Active());
    // Exactly one look-up for each send, and the earlier failure did not get in the way of the
    // second name.
    QCOMPARE(asked, (std::vector<std::string>{"unknown.test", "peer.test"}));
    const auto got = peer.receive();
    QVERIFY(got);
    QCOMPARE(got->data, std::string("named"));

    // A failed look-up leaves an open endpoint open as well.
    QVERIFY_THROWS_EXCEPTION(SocketError, server.send("unknown.test", peer.port(), "x"));
    QVERIFY(server.Active());
}

void TestUdpServer::sendFailsWhenOpeningFails()
{
    LoopbackPeer holder;
    LoopbackPeer peer;
    UdpServer server;
    // The peer already holds this port, so the opening that the send needs must fail.
    server.setDefaultPort(holder.port());
    QVERIFY_THROWS_EXCEPTION(SocketError, server.send("127.0.0.1", peer.port(), "x"));
    // The failed send leaves the server closed, as a failed setActive(true) does, with no binding
    // left over.
    QVERIFY(!server.Active());
    QVERIFY(server.Bindings().empty());
    QVERIFY(!peer.receive(100ms));
}

QTEST_APPLESS_MAIN(TestUdpServer)
#include "tst_udpserver.moc"
