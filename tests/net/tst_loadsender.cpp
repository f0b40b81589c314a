// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "loopback.h"

#include "net/loadsender.h"
#include "net/probe.h"
#include "net/socketerror.h"
#include "net/udpserver.h"

#include <QTest>

#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::LoopbackPeer;

// Drives UDP loads through net::UdpServer and compares what a loopback peer receives with the
// load's progress and the server's counters. startLoad() resolves the host and checks the plan
// before it returns, while a separate thread does the sending. The tests therefore poll until the
// load has ended before they read final totals. Other cases cover refused plans, a failed name
// look-up, refused datagrams and stopping a load that has no end. The metatype declaration lets a
// payload kind be a column of a test table.
Q_DECLARE_METATYPE(net::LoadPayload)

namespace {

// Waits for done() to hold, at most limit.
template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds limit = 10000ms)
{
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The deadline is looked at after done(), so a condition that already holds succeeds
        // whatever the limit.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Waits for the endpoint's load to end, at most limit.
bool loadEnds(net::UdpServer &server, std::chrono::milliseconds limit = 10000ms)
{
    // The flag is also false when no load was started, so this says something only after a
    // successful startLoad().
    return waitFor([&] { return !server.loadProgress().running; }, limit);
}

// Everything that reaches peer until count have come or nothing more comes.
std::vector<std::string> receiveAll(const LoopbackPeer &peer, std::size_t count)
{
    std::vector<std::string> got;
    while (got.size() < count) {
        // The second of waiting applies to one datagram, not to the whole run. A lost datagram
        // thus ends the loop with fewer than count, which the caller notices by comparing sizes.
        const std::optional<testing::Received> one = peer.receive(1000ms);
        if (!one)
            break;
        got.push_back(one->data);
    }
    return got;
}

} // namespace

class TestLoadSender : public QObject
{
    Q_OBJECT

private slots:
    void everyDatagramArrivesAsPlanned_data();
    void everyDatagramArrivesAsPlanned();
    void copiesWhatItSent();
    void plansThatCannotBeSent_data();
    void plansThatCannotBeSent();
    void nameThatCannotBeResolvedSendsNothing();
    void refusalsDoNotSpin();
    void endlessLoadStopsAtOnce_data();
    void endlessLoadStopsAtOnce();
};

void TestLoadSender::everyDatagramArrivesAsPlanned_data()
{
    QTest::addColumn<net::LoadPayload>("payload");
    QTest::addColumn<quint64>("perSecond");
    QTest::addColumn<int>("smallest");
    QTest::addColumn<int>("largest");
    QTest::addColumn<int>("count");
    // A rate of 0 means unpaced: datagrams go out without a schedule.
    QTest::newRow("probe unpaced") << net::LoadPayload::Probe << quint64(0) << 64 << 64 << 200;
    QTest::newRow("probe range paced")
        << net::LoadPayload::Probe << quint64(20000) << 32 << 1400 << 300;
    // At 1000 a second the last of 50 is due 49 ms after the first, so the elapsed time must be at
    // least (50 - 1) * 1000000000 / 1000 = 49000000 ns.
    QTest::newRow("probe of one size paced")
        << net::LoadPayload::Probe << quint64(1000) << 1400 << 1400 << 50;
    QTest::newRow("data range") << net::LoadPayload::Data << quint64(5000) << 5 << 20 << 100;
    QTest::newRow("random") << net::LoadPayload::Random << quint64(0) << 100 << 100 << 100;
}

// In order on loopback, each of a size within the range, carrying its form.
void TestLoadSender::everyDatagramArrivesAsPlanned()
{
    QFETCH(net::LoadPayload, payload);
    QFETCH(quint64, perSecond);
    QFETCH(int, smallest);
    QFETCH(int, largest);
    QFETCH(int, count);
    LoopbackPeer peer;
    QVERIFY(peer.bound());
    // UDP drops what finds the receive queue full, and an unpaced load can outrun the reading
    // below; a larger queue absorbs the burst.
    const int queue = 4 * 1024 * 1024;
    ::setsockopt(peer.fd(), SOL_SOCKET, SO_RCVBUF, &queue, sizeof queue);
    net::UdpServer server;
    // The empty last field leaves the stream id open, so the probes are later compared with the id
    // that the progress reports.
    const net::LoadPlan plan{perSecond,
                             std::size_t(smallest),
                             std::size_t(largest),
                             std::uint64_t(count),
                             0ms,
                             payload,
                             "abc",
                             {}};
    server.startLoad("127.0.0.1", peer.port(), plan);
    QVERIFY(server.Active());
    const std::vector<std::string> got = receiveAll(peer, std::size_t(count));
    // The last datagram can arrive before the sending thread has marked the load as ended, so
    // receiving count datagrams is not enough to read final figures.
    QVERIFY(loadEnds(server));
    // Catches a load that sends more than its count, since receiveAll() stops reading at that
    // number.
    QVERIFY(!peer.receive(50ms));

    QCOMPARE(got.size(), std::size_t(count));
    const net::LoadProgress progress = server.loadProgress();
    QCOMPARE(progress.sent, std::uint64_t(count));
    QCOMPARE(progress.failures, 0u);
    QCOMPARE(server.counters().sent, std::uint64_t(count));
    // Never ahead of the schedule: the last datagram is due (count - 1) / rate in.
    if (perSecond > 0)
        QVERIFY(progress.elapsed
                >= std::chrono::nanoseconds((count - 1) * 1000000000LL / perSecond));
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const std::string &datagram = got[i];
        bytes += datagram.size();
        QVERIFY(datagram.size() >= std::size_t(smallest)
                && datagram.size() <= std::size_t(largest));
        if (payload == net::LoadPayload::Probe) {
            const std::optional<net::Probe> probe = net::readProbe(datagram);
            QVERIFY(probe);
            // Sequences start at 0 and rise by one, so they equal the position in the order of
            // arrival.
            QCOMPARE(probe->sequence, i);
            QCOMPARE(probe->stream, progress.stream);
            QVERIFY(probe->sendTimeNs > 0);
        } else if (payload == net::LoadPayload::Data) {
            // The text repeats to fill the datagram and begins anew in the next one: five bytes
            // are "abcab".
            for (std::size_t at = 0; at < datagram.size(); ++at)
                QCOMPARE(datagram[at], "abc"[at % 3]);
        }
    }
    QCOMPARE(progress.bytes, bytes);
    // A load that ignored the range and used one fixed size would pass the bounds check above, so
    // at least one size must differ from the first.
    if (smallest != largest)
        QVERIFY(std::any_of(got.begin(), got.end(),
                            [&](const std::string &each) { return each.size() != got[0].size(); }));
    // Two datagrams must differ from each other, and the first must not be one byte repeated.
    if (payload == net::LoadPayload::Random)
        QVERIFY(got[0] != got[1] && got[0] != std::string(got[0].size(), got[0][0]));
}

void TestLoadSender::copiesWhatItSent()
{
    LoopbackPeer peer;
    net::UdpServer server;
    // Switched on before the load starts, so that the first datagram is copied too.
    server.setCopyingLoad(true);
    // The stream id chosen beforehand is the probes' own.
    server.startLoad("127.0.0.1", peer.port(),
                     {0, 40, 60, 100, 0ms, net::LoadPayload::Probe, {}, 0x00c0ffee});
    QVERIFY(loadEnds(server));
    QCOMPARE(server.loadProgress().stream, 0x00c0ffeeu);
    net::LoadCopies copies;
    server.takeLoadCopies(copies);
    QCOMPARE(copies.lengths.size(), 100u);
    QCOMPARE(copies.leftOut, 0u);
    // The copies lie end to end in one string, and the lengths cut it up. With lengths 40 and 60,
    // the first copy starts at 0, the second at 40 and the third at 100.
    std::size_t at = 0;
    for (std::size_t i = 0; i < copies.lengths.size(); ++i) {
        const auto probe =
            net::readProbe(std::string_view(copies.payloads).substr(at, copies.lengths[i]));
        QVERIFY(probe);
        QCOMPARE(probe->sequence, i);
        QCOMPARE(probe->stream, 0x00c0ffeeu);
        at += copies.lengths[i];
    }
    // The lengths must use up the payload string exactly, with no bytes left over.
    QCOMPARE(at, copies.payloads.size());
    // Taking the copies also empties the store, so a second call without new traffic yields none.
    server.takeLoadCopies(copies);
    QVERIFY(copies.lengths.empty());
}

void TestLoadSender::plansThatCannotBeSent_data()
{
    QTest::addColumn<net::LoadPayload>("payload");
    QTest::addColumn<int>("smallest");
    QTest::addColumn<int>("largest");
    // One byte short: the 32-byte probes of the earlier table are sent.
    QTest::newRow("probe below its header") << net::LoadPayload::Probe << 31 << 64;
    // An IPv4 packet holds at most 65535 bytes; less 20 for the IP header and 8 for the UDP
    // header, that leaves 65507.
    QTest::newRow("above the largest datagram") << net::LoadPayload::Random << 64 << 65508;
    QTest::newRow("empty") << net::LoadPayload::Data << 0 << 10;
    QTest::newRow("reversed") << net::LoadPayload::Data << 20 << 10;
}

void TestLoadSender::plansThatCannotBeSent()
{
    QFETCH(net::LoadPayload, payload);
    QFETCH(int, smallest);
    QFETCH(int, largest);
    net::UdpServer server;
    const net::LoadPlan plan{0, std::size_t(smallest), std::size_t(largest), 1, 0ms, payload, {},
                             {}};
    // problem() describes the fault without starting anything, and startLoad() must throw for the
    // same plan.
    QVERIFY(!plan.problem().empty());
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, server.startLoad("127.0.0.1", 9, plan));
    QVERIFY(!server.Active());
    QCOMPARE(server.counters().sent, 0u);
}

void TestLoadSender::nameThatCannotBeResolvedSendsNothing()
{
    LoopbackPeer peer;
    net::UdpServer server;
    // Replaces the system's resolver with a fixed failure, so the result does not depend on the
    // network.
    server.setHostLookup([](const std::string &) {
        return net::LookupResult{{}, EAI_NONAME, "not known", {}};
    });
    QVERIFY_THROWS_EXCEPTION(net::SocketError,
                             server.startLoad("nowhere.invalid", peer.port(), {}));
    QVERIFY(!server.Active());
    QVERIFY(!server.loadProgress().running);
    QCOMPARE(server.counters().sent, 0u);
    // The failed look-up counts as one send failure although no datagram was attempted.
    QCOMPARE(server.counters().sendFailures, 1u);
    QVERIFY(!peer.receive(100ms));
}

// A socket that refuses every datagram (a broadcast address without
// 允许广播) counts each refusal and pauses after it.
void TestLoadSender::refusalsDoNotSpin()
{
    net::UdpServer server;
    // The count of 0 makes the load endless, so it keeps meeting refusals until stopLoad().
    server.startLoad("255.255.255.255", 9, {0, 64, 64, 0, 0ms, net::LoadPayload::Probe, {}, {}});
    std::this_thread::sleep_for(200ms);
    server.stopLoad();
    QVERIFY(loadEnds(server, 1000ms));
    const net::LoadProgress progress = server.loadProgress();
    QCOMPARE(progress.sent, 0u);
    QVERIFY(progress.failures > 0);
    // Integer division gives the whole pauses that fit into the run. One more failure is allowed
    // because the first attempt comes before any pause: 10 pauses permit 11 failures.
    const auto pauses = progress.elapsed / net::LoadSender::RefusalPause;
    QVERIFY2(progress.failures <= std::uint64_t(pauses) + 1,
             qPrintable(QString::number(progress.failures)));
    QCOMPARE(server.counters().sendFailures, progress.failures);
}

void TestLoadSender::endlessLoadStopsAtOnce_data()
{
    // The two columns combine pacing with the way of ending, since a sender waiting for its next
    // due time and one sending without a break both have to notice the stop.
    QTest::addColumn<quint64>("perSecond");
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("paced, stopped") << quint64(1000) << false;
    QTest::newRow("unpaced, stopped") << quint64(0) << false;
    QTest::newRow("paced, closed") << quint64(1000) << true;
    QTest::newRow("unpaced, closed") << quint64(0) << true;
}

// To a port nobody listens on: nothing there refuses, so it would run forever.
void TestLoadSender::endlessLoadStopsAtOnce()
{
    QFETCH(quint64, perSecond);
    QFETCH(bool, byClosing);
    net::UdpServer server;
    server.startLoad("127.0.0.1", testing::freePort(),
                     {perSecond, 64, 64, 0, 0ms, net::LoadPayload::Probe, {}, {}});
    // On a busy machine the load's thread may take a while to send its
    // first datagram.
    QVERIFY(waitFor([&] { return server.loadProgress().sent > 0; }));
    // Lets the load go on for a while, so the check that follows shows it has not ended by itself.
    std::this_thread::sleep_for(50ms);
    QVERIFY(server.loadProgress().running);
    if (byClosing)
        server.setActive(false);
    else
        server.stopLoad();
    // With no count to reach, the load can end within this second only because it was told to.
    QVERIFY(loadEnds(server, 1000ms));
    const net::LoadProgress progress = server.loadProgress();
    QVERIFY(progress.sent > 0);
    // Sent and failed are added up on both sides, so the check covers all attempts however they
    // turned out.
    QCOMPARE(server.counters().sent + server.counters().sendFailures,
             progress.sent + progress.failures);
}

QTEST_APPLESS_MAIN(TestLoadSender)
#include "tst_loadsender.moc"
