// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "loopback.h"
#include "net/handover.h"
#include "net/listener.h"
#include "net/socketerror.h"
#include "net/udpserver.h"

#include <QTest>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using net::EndpointCounters;
using net::SocketError;
using net::UdpServer;
using testing::LoopbackPeer;
using testing::runHandOversUntil;
using SystemClock = std::chrono::system_clock;

namespace net {

// Qt Test finds this by argument-dependent lookup, hence its place in namespace net, and prints
// its result when a QCOMPARE of two counter sets fails. Qt Test frees the string with delete[],
// which is why it comes from qstrdup().
char *toString(const EndpointCounters &c)
{
    return qstrdup(QStringLiteral("received %1 (%2 bytes), dropped queue %3 long %4, empty %5, "
                                  "receive errors %6, sent %7 (%8 bytes), send failures %9")
                       .arg(c.received)
                       .arg(c.receivedBytes)
                       .arg(c.droppedQueue)
                       .arg(c.droppedLong)
                       .arg(c.ignoredEmpty)
                       .arg(c.receiveErrors)
                       .arg(c.sent)
                       .arg(c.sentBytes)
                       .arg(c.sendFailures)
                       .append(QStringLiteral(", dropped closing %1").arg(c.droppedClosing))
                       .toUtf8()
                       .constData());
}

} // namespace net

namespace {

// Brings a socket time stamp to the clock that send times are taken from, so that the two can be
// compared.
SystemClock::time_point timePoint(const timespec &time)
{
    return SystemClock::time_point(std::chrono::duration_cast<SystemClock::duration>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

// One datagram as the read handler saw it.
struct Handled
{
    std::uint32_t index = 0; // which send it came from
    std::size_t size = 0;
    SystemClock::time_point arrival;
    // Taken after the rest of the entry is stored, so it cannot be earlier than the arrival as
    // long as the system clock is not set back.
    SystemClock::time_point handlerDone;
    std::string destination;
};

// Drives an endpoint through phases of traffic from a loopback peer and keeps
// the counts the endpoint should report. Each datagram carries the number of
// its send in its first four bytes (empty ones: the latest send's).
class TrafficRun
{
public:
    // The handler captures this object, so no hand-over may run once the object is gone. It
    // replaces any read handler the server had.
    explicit TrafficRun(UdpServer &server)
        : m_server(server)
    {
        m_server.setOnUDPRead([this](UdpServer &, const net::ReceivedDatagram &d) {
            const std::string_view data = d.payload;
            // A datagram too short to carry its number is put down to the latest send. That is
            // right for sendPaced(), which waits for each datagram before the next is sent.
            std::uint32_t index = m_sendTimes.empty() ? 0 : std::uint32_t(m_sendTimes.size() - 1);
            if (data.size() >= sizeof index)
                std::memcpy(&index, data.data(), sizeof index);
            handled.push_back(
                {index, data.size(), timePoint(d.arrival), {}, d.destination.ipText()});
            handled.back().handlerDone = SystemClock::now();
        });
    }

    // Sends one datagram and runs hand-overs until the endpoint has counted,
    // and the handler seen, it.
    bool sendPaced(std::size_t size)
    {
        if (!sendNumbered(size))
            return false;
        // The limit itself still passes: a datagram of exactly BufferSize bytes counts as
        // received, one byte more as dropped. An empty one has its own count and adds nothing to
        // received.
        if (size > UdpServer::BufferSize) {
            ++expected.droppedLong;
        } else if (size == 0) {
            ++expected.ignoredEmpty;
        } else {
            ++expected.received;
            expected.receivedBytes += size;
        }
        return settle();
    }

    // Sends count datagrams without running hand-overs meanwhile, then runs
    // them until every one is counted. Returns how many were handled.
    std::uint64_t sendBurst(int count, std::size_t size)
    {
        const std::size_t before = handled.size();
        for (int i = 0; i < count; ++i)
            if (!sendNumbered(size))
                return 0;
        if (!settle())
            return 0;
        // How many datagrams survive depends on the queue and on timing, so the count is taken
        // from the handler and the rest are expected as queue drops. If 12 of 200 datagrams of 64
        // bytes were handled, that adds 12 to received, 768 to receivedBytes and 188 to
        // droppedQueue. The comparison with the endpoint's own counters then shows whether it saw
        // the same.
        const std::uint64_t got = handled.size() - before;
        expected.received += got;
        expected.receivedBytes += got * size;
        expected.droppedQueue += std::uint64_t(count) - got;
        return got;
    }

    // The peer has to get the datagram in full; a missing or shortened one makes this return
    // false.
    bool sendFromEndpoint(std::size_t size)
    {
        m_server.send("127.0.0.1", m_peer.port(), std::string(size, 's'));
        ++expected.sent;
        expected.sentBytes += size;
        const auto got = m_peer.receive();
        return got && got->data.size() == size;
    }

    // 65508 bytes is one more than UDP over IPv4 can carry (65535 - 20 - 8 = 65507), so the send
    // fails without the network's help. It returns nothing because the Qt macro leaves the
    // function with a bare return when the check fails.
    void failSend()
    {
        ++expected.sendFailures;
        QVERIFY_THROWS_EXCEPTION(
            SocketError, m_server.send("127.0.0.1", m_peer.port(), std::string(65508, 'f')));
    }

    // Clears the endpoint's counts and the expected ones together, and notes how much was sent and
    // handled so far. The lists are kept, because the number inside each datagram is an index into
    // the send times over the whole run. Call it when nothing is under way, or a late datagram
    // would be counted after the reset.
    void resetCounters()
    {
        m_server.resetCounters();
        expected = {};
        m_sentAtReset = m_sendTimes.size();
        m_handledAtReset = handled.size();
    }

    const std::vector<SystemClock::time_point> &sendTimes() const { return m_sendTimes; }

    EndpointCounters expected;
    std::vector<Handled> handled;

private:
    bool sendNumbered(std::size_t size)
    {
        std::string payload(size, 'd');
        // Taken before the send time is appended, so it is the index that time will have.
        const auto index = std::uint32_t(m_sendTimes.size());
        if (size >= sizeof index)
            std::memcpy(payload.data(), &index, sizeof index);
        // Noted before the send, so that the arrival stamp cannot come before it.
        m_sendTimes.push_back(SystemClock::now());
        return m_peer.sendTo(m_server.boundPort(), payload);
    }

    // Runs hand-overs until every datagram sent since the last reset is
    // counted and every one handed over has been handled.
    bool settle()
    {
        return runHandOversUntil(m_server, [this] {
            const EndpointCounters now = m_server.counters();
            // Two conditions, because the listener's thread counts a datagram before the main
            // thread hands it to the handler. Of 5 sent, with 3 received, 1 empty and 1 too long,
            // all 5 must be accounted for and 4 handled, since empty datagrams reach the handler
            // and long ones do not.
            return now.datagramsAccounted() >= m_sendTimes.size() - m_sentAtReset
                && handled.size() - m_handledAtReset >= now.received + now.ignoredEmpty;
        });
    }

    UdpServer &m_server;
    LoopbackPeer m_peer;
    std::vector<SystemClock::time_point> m_sendTimes;
    // Marks set by resetCounters(): settle() subtracts them, as the endpoint's counters start from
    // zero again while the lists go on growing.
    std::size_t m_sentAtReset = 0;
    std::size_t m_handledAtReset = 0;
};

} // namespace

// Sends known traffic through real loopback sockets and compares what the endpoint counts with
// what the test expects. The listener receives on its own thread while the main thread runs the
// hand-overs, and the tests use that split: with no hand-over running, the queue fills and
// datagrams are lost. The last three tests use no sockets and check that the list of counters, the
// arithmetic and the snapshot agree on every field.
class TestEndpointCounters : public QObject
{
    Q_OBJECT

private slots:
    void countsEveryDatagram_data();
    void countsEveryDatagram();
    void resetCountsFromZero();
    void closingCountsWhatIsStillQueued();
    void listenerCountsReceiveErrors();
    void fieldsInOrder();
    void arithmeticCoversEveryField();
    void snapshotCoversEveryField();
};

void TestEndpointCounters::countsEveryDatagram_data()
{
    QTest::addColumn<int>("ordinary");
    QTest::addColumn<int>("longOnes");
    QTest::addColumn<int>("empty");
    QTest::addColumn<int>("burst"); // over a small queue, while no hand-over runs
    QTest::addColumn<int>("sends");
    QTest::addColumn<int>("failedSends");
    QTest::addColumn<bool>("restartBetween"); // Stop and Start between the phases

    // clang-format off
    QTest::newRow("nothing") << 0 << 0 << 0 << 0 << 0 << 0 << false;
    QTest::newRow("ordinary sizes") << 100 << 0 << 0 << 0 << 0 << 0 << false;
    QTest::newRow("longer than the buffer") << 5 << 6 << 0 << 0 << 0 << 0 << false;
    QTest::newRow("empty") << 5 << 0 << 7 << 0 << 0 << 0 << false;
    QTest::newRow("burst over a full queue") << 3 << 0 << 0 << 200 << 0 << 0 << false;
    QTest::newRow("sends, failed sends") << 0 << 0 << 0 << 0 << 5 << 3 << false;
    QTest::newRow("all, across Stop and Start") << 20 << 3 << 3 << 200 << 4 << 2 << true;
    // clang-format on
}

void TestEndpointCounters::countsEveryDatagram()
{
    QFETCH(int, ordinary);
    QFETCH(int, longOnes);
    QFETCH(int, empty);
    QFETCH(int, burst);
    QFETCH(int, sends);
    QFETCH(int, failedSends);
    QFETCH(bool, restartBetween);
    // The ordinary sizes end at 8192 and the long ones begin at 8193, so both sides of the
    // buffer's limit are tried.
    static constexpr std::size_t ordinarySizes[] = {4, 64, 512, 1472, 8192};
    static constexpr std::size_t longSizes[] = {8193, 9000, 65507};

    UdpServer server;
    // Requested before the socket is opened, so that a burst of 200 datagrams overruns the queue.
    if (burst > 0)
        server.setRequestedReceiveBuffer(1); // the system's smallest queue
    TrafficRun run(server);
    server.setActive(true);
    QCOMPARE(server.counters(), EndpointCounters());
    // Expected counts are not reset here: the endpoint's totals have to carry on through closing
    // its socket and opening another.
    const auto phaseDone = [&] {
        if (restartBetween) {
            server.setActive(false);
            server.setActive(true);
        }
    };

    for (int i = 0; i < ordinary; ++i)
        QVERIFY(run.sendPaced(ordinarySizes[std::size_t(i) % std::size(ordinarySizes)]));
    phaseDone();
    for (int i = 0; i < longOnes; ++i)
        QVERIFY(run.sendPaced(longSizes[std::size_t(i) % std::size(longSizes)]));
    for (int i = 0; i < empty; ++i)
        QVERIFY(run.sendPaced(0));
    phaseDone();
    if (burst > 0) {
        QVERIFY(run.sendBurst(burst, 64) > 0);
        // Without a real loss the row would pass and test nothing.
        QVERIFY(run.expected.droppedQueue > 0);
    }
    phaseDone();
    for (int i = 0; i < sends; ++i)
        QVERIFY(run.sendFromEndpoint(std::size_t(100 + i)));
    for (int i = 0; i < failedSends; ++i)
        run.failSend();

    testing::runHandOversFor(server, 50ms); // nothing more may come
    QCOMPARE(server.counters(), run.expected);
    QCOMPARE(run.expected.datagramsAccounted(), std::uint64_t(ordinary + longOnes + empty + burst));
    QCOMPARE(run.handled.size(), std::size_t(run.expected.received + run.expected.ignoredEmpty));
    // Closing with nothing queued must leave the counts as they are.
    server.setActive(false);
    QCOMPARE(server.counters(), run.expected);

    SystemClock::time_point previous{};
    // Each datagram must have arrived after its send and before its handler was done, and arrivals
    // must not run backwards. An equal stamp is accepted, as two datagrams may share one.
    for (const Handled &one : run.handled) {
        QVERIFY(one.index < run.sendTimes().size());
        QVERIFY(one.arrival >= run.sendTimes()[one.index]);
        QVERIFY(one.arrival <= one.handlerDone);
        QVERIFY(one.arrival >= previous);
        previous = one.arrival;
        QCOMPARE(one.destination, std::string("127.0.0.1"));
    }
}

void TestEndpointCounters::resetCountsFromZero()
{
    UdpServer server;
    server.setRequestedReceiveBuffer(1);
    TrafficRun run(server);
    server.setActive(true);
    // Gives the socket drops to remember before the reset. If the reset did not allow for them,
    // they would show up again in the comparisons that follow it.
    QVERIFY(run.sendBurst(100, 64) > 0);
    QVERIFY(run.sendPaced(10));
    QVERIFY(run.sendFromEndpoint(5));
    run.failSend();
    QVERIFY(server.counters().droppedQueue > 0);

    // The open socket's drops stay with it: they are subtracted from now on.
    run.resetCounters();
    QCOMPARE(server.counters(), EndpointCounters());
    QVERIFY(run.sendPaced(10));
    QVERIFY(run.sendPaced(0));
    QCOMPARE(server.counters(), run.expected);

    server.setActive(false);
    QCOMPARE(server.counters(), run.expected);
    // A reset must also work while no socket is open, and the next opening must then count from
    // zero.
    run.resetCounters();
    QCOMPARE(server.counters(), EndpointCounters());
    server.setActive(true);
    QVERIFY(run.sendPaced(20));
    QVERIFY(run.sendFromEndpoint(30));
    QCOMPARE(server.counters(), run.expected);
}

void TestEndpointCounters::closingCountsWhatIsStillQueued()
{
    UdpServer server;
    std::uint64_t handled = 0;
    server.setOnUDPRead([&](UdpServer &, const net::ReceivedDatagram &) { ++handled; });
    server.setActive(true);
    LoopbackPeer peer;
    // The main thread runs no hand-over before the closing: the listener
    // holds the first datagram and the rest wait in the socket's queue.
    constexpr std::uint64_t sent = 200;
    for (std::uint64_t i = 0; i < sent; ++i)
        QVERIFY(peer.sendTo(server.boundPort(), "queued"));
    // Closes with datagrams still waiting. Each must end up in one of the counts: handled, lost
    // from the full queue or dropped by the closing.
    server.setActive(false);

    const EndpointCounters counters = server.counters();
    QCOMPARE(counters.datagramsAccounted(), sent);
    // A datagram dropped at closing must not also count as received, so received has to match the
    // handler's calls.
    QCOMPARE(counters.received, handled);
    QVERIFY(counters.droppedClosing > 0);
    QCOMPARE(counters.droppedClosing + counters.received + counters.droppedQueue, sent);
}

void TestEndpointCounters::listenerCountsReceiveErrors()
{
    // A socket without the error queue (IP_RECVERR) hears of a refusal only
    // while connected, as a failed receive: the endpoint's socket queues its
    // errors instead, so a socket of the test's is used here.
    net::FileDescriptor socket = net::openBoundUdpSocket(0);
    // Nothing listens on this port, so each datagram sent there is answered with an ICMP port
    // unreachable message.
    const sockaddr_in nobody = LoopbackPeer::to(testing::freePort());
    QCOMPARE(::connect(socket.get(), reinterpret_cast<const sockaddr *>(&nobody), sizeof nobody),
             0);
    // The listener works on these from its own thread, so they are declared before it and outlive
    // it.
    net::HandOver handOver;
    net::Listener::Counts counts;
    net::Measurement measurement;
    net::RefusalInbox refusalInbox(counts.refused);
    net::Listener listener(socket.get(), net::localPort(socket.get()), handOver, counts,
                           measurement, refusalInbox, UdpServer::BufferSize);

    constexpr std::uint64_t refusals = 3;
    for (std::uint64_t i = 1; i <= refusals; ++i) {
        QCOMPARE(::send(socket.get(), "x", 1, 0), 1);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Each refusal has to be counted before the next send: a socket holds one pending error,
        // so refusals close together would merge, and the next send() could return the error
        // instead of sending. If the 5 seconds run out, the comparison after the loop fails.
        while (counts.receiveErrors < i && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }
    // Ends the listener before the counts are read, so that they no longer change. The empty
    // handler is enough, as no datagram is expected.
    listener.stop([](const net::ReceivedDatagram &) {});
    QCOMPARE(counts.receiveErrors.load(), refusals);
    QCOMPARE(counts.received.load(), 0u);
    QCOMPARE(counts.ignoredEmpty.load(), 0u);
}

void TestEndpointCounters::fieldsInOrder()
{
    const std::vector<std::string> expected = {"received",       "receivedBytes", "droppedQueue",
                                               "droppedLong",    "ignoredEmpty",  "receiveErrors",
                                               "sent",           "sentBytes",     "sendFailures",
                                               "droppedClosing", "refused"};
    EndpointCounters counters;
    std::uint64_t next = 1;
    // Fills the fields with 1, 2, 3 and so on through the list, so that each value tells its
    // place.
    for (const net::CounterField &field : net::counterFields)
        counters.*field.member = next++;

    std::vector<std::string> names;
    std::vector<std::uint64_t> values;
    net::forEachCounter(counters, [&](const char *name, std::uint64_t value) {
        names.emplace_back(name);
        values.push_back(value);
    });
    QVERIFY(names == expected);
    for (std::size_t i = 0; i < values.size(); ++i)
        QCOMPARE(values[i], std::uint64_t(i + 1));
    // Ties the list's places to the members themselves: droppedQueue stands third and must hold 3.
    // A name paired with the wrong member would pass the checks above but not these.
    QCOMPARE(counters.received, 1u);
    QCOMPARE(counters.droppedQueue, 3u);
    QCOMPARE(counters.sendFailures, 9u);
    // Nothing is kept beside the list.
    QCOMPARE(sizeof(EndpointCounters), std::size(net::counterFields) * sizeof(std::uint64_t));
}

void TestEndpointCounters::arithmeticCoversEveryField()
{
    // One field at a time is set and the rest stay zero, so an operator that leaves out a field
    // fails at that field: the sum would hold 0 there and not 8.
    for (const net::CounterField &field : net::counterFields) {
        EndpointCounters five, three, eight, two;
        five.*field.member = 5;
        three.*field.member = 3;
        eight.*field.member = 8;
        two.*field.member = 2;
        QCOMPARE(five + three, eight);
        QCOMPARE(five - three, two);
        QCOMPARE(five - five, EndpointCounters());
        QVERIFY(!(five == three));
    }
}

void TestEndpointCounters::snapshotCoversEveryField()
{
    net::AtomicEndpointCounters counts;
    std::uint64_t next = 1;
// Applied to each counter's name in turn, this adds 1 to the first, 2 to the second and so on, so
// a snapshot that skips or swaps two counters gives a wrong value.
#define TAMSEL_TEST_SET(name) net::AtomicEndpointCounters::add(counts.name, next++);
    TAMSEL_ENDPOINT_COUNTERS(TAMSEL_TEST_SET)
#undef TAMSEL_TEST_SET
    const EndpointCounters now = counts.snapshot();
    std::uint64_t expected = 1;
    net::forEachCounter(now, [&](const char *, std::uint64_t value) {
        QCOMPARE(value, expected);
        ++expected;
    });
    // Both run one past the last value, so they agree only if as many counters were read as were
    // set.
    QCOMPARE(expected, next);
}

// There is no QCoreApplication and no event loop here; hand-overs run when a test calls the
// helpers for them.
QTEST_APPLESS_MAIN(TestEndpointCounters)
#include "tst_endpointcounters.moc"
