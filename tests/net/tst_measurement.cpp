// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Measuring at the endpoint: a stream passed through an impairing relay
// written here is counted as the relay recorded it, and the counting does
// not wait for the main thread.
#include "loopback.h"
#include "net/probe.h"
#include "net/udpserver.h"

#include <QList>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <deque>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using net::UdpServer;
using testing::LoopbackPeer;

namespace {

// Sends numbered probes through a relay that drops, repeats and delays chosen ones, then compares
// the stream report of net::UdpServer with the relay's own record. The relay notes each sequence
// as it forwards it, and the expected loss, duplicates and reordering are worked out from that
// list. Jitter is recomputed from the datagrams handed to the test. Further tests check that
// counting goes on while hand-overs wait and that nothing is counted while measuring is off. The
// probes share this one stream id, so a single report is expected.
constexpr std::uint32_t Stream = 0x5EED0001;

std::uint64_t realTimeNs()
{
    // The send time goes into the probe and is later subtracted from the arrival time. Jitter uses
    // differences between such results, so a constant offset between the clocks would cancel out.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::uint64_t(now.tv_sec) * 1'000'000'000u + std::uint64_t(now.tv_nsec);
}

std::string probe(std::uint64_t sequence)
{
    // writeProbe() fills in a buffer that already has its size; the rest of the 64 bytes stays
    // zero.
    std::string datagram(64, '\0');
    net::writeProbe(datagram, {Stream, sequence, realTimeNs()});
    return datagram;
}

// The big-endian integer at offset, read without the probe's own reader.
std::uint64_t fieldAt(std::string_view datagram, std::size_t offset)
{
    // Takes eight bytes, highest first: six zero bytes, then 01 and 02, give 258. The cast stops
    // bytes from 0x80 up being sign-extended into the higher bits. The datagram must reach at
    // least offset + 8 bytes.
    std::uint64_t value = 0;
    for (std::size_t i = offset; i < offset + 8; ++i)
        value = (value << 8) | static_cast<unsigned char>(datagram[i]);
    return value;
}

// Holds sequence numbers, not positions in the forwarded order. A sequence should stand in one
// list: relay() tries drops, then swaps, then delays, and looks at duplicates only for a probe
// none of them claimed.
struct Impairments
{
    QList<int> drops;
    QList<int> duplicates;
    QList<int> swaps;  // each goes after the next one
    QList<int> delays; // each held while HeldFor others pass
};
constexpr int HeldFor = 5;

} // namespace

Q_DECLARE_METATYPE(Impairments)

namespace {

// What the relay did: the sequences in the order it forwarded them.
struct RelayRecord
{
    std::vector<std::uint64_t> forwarded;
    std::uint64_t dropped = 0;

    // The set folds repeated copies into one, so the surplus of forwarded over this is the number
    // of duplicates.
    std::uint64_t distinct() const { return std::set(forwarded.begin(), forwarded.end()).size(); }
    std::uint64_t reordered() const
    {
        std::set<std::uint64_t> seen;
        std::uint64_t late = 0;
        std::uint64_t highest = 0;
        for (std::uint64_t sequence : forwarded) {
            // A first copy below the highest sequence so far is late. In 0, 2, 1, 1 the first 1
            // counts and the second does not, as the insertion fails. The insertion must stay
            // leftmost so that it happens for each sequence.
            if (seen.insert(sequence).second && seen.size() > 1 && sequence < highest)
                ++late;
            highest = std::max(highest, sequence);
        }
        return late;
    }
};

// Passes count probes from a sender through a relay to port, impaired.
RelayRecord relay(std::uint16_t port, int count, const Impairments &plan)
{
    LoopbackPeer sender;
    LoopbackPeer relaying;
    RelayRecord record;
    struct Held
    {
        std::string datagram;
        // Undisturbed probes still to go by before this one is released.
        int passLeft;
    };
    std::deque<Held> held;
    // Sending and recording happen together, so the record keeps the true order. The sequence sits
    // at byte 12 of the probe.
    const auto forward = [&](const std::string &datagram) {
        relaying.sendTo(port, datagram);
        record.forwarded.push_back(fieldAt(datagram, 12));
    };
    for (int sequence = 0; sequence < count; ++sequence) {
        sender.sendTo(relaying.port(), probe(std::uint64_t(sequence)));
        // The next probe is not sent until this one has arrived, so the impairments act on a known
        // order.
        const std::optional<testing::Received> got = relaying.receive();
        if (!got)
            break;
        if (plan.drops.contains(sequence)) {
            ++record.dropped;
        } else if (plan.swaps.contains(sequence)) {
            held.push_back({got->data, 1});
        } else if (plan.delays.contains(sequence)) {
            held.push_back({got->data, HeldFor});
        } else {
            forward(got->data);
            if (plan.duplicates.contains(sequence))
                forward(got->data);
            // Only an undisturbed probe counts as passing, and its duplicate does not count again.
            // With 20 and 21 both delayed, 22 to 26 go by and then 20 and 21 follow.
            for (Held &each : held)
                --each.passLeft;
        }
        // Only the front is examined, so held probes leave in the order they were held, and one
        // with a short wait stays behind an earlier one with a longer wait.
        while (!held.empty() && held.front().passLeft <= 0) {
            forward(held.front().datagram);
            held.pop_front();
        }
        std::this_thread::sleep_for(200us);
    }
    // Probes still held when the run ends go out last, so they are not mistaken for lost ones.
    for (const Held &each : held)
        forward(each.datagram);
    return record;
}

// RFC 3550's interarrival jitter over the first copies, in the order given.
struct JitterReference
{
    std::set<std::uint64_t> seen;
    bool started = false;
    std::int64_t lastTransit = 0;
    double jitter = 0;

    void add(const net::ReceivedDatagram &datagram)
    {
        // Later copies are skipped, since their extra delay would distort the estimate.
        if (!seen.insert(fieldAt(datagram.payload, 12)).second)
            return;
        const std::int64_t arrival =
            std::int64_t(datagram.arrival.tv_sec) * 1'000'000'000 + datagram.arrival.tv_nsec;
        // The send time sits at byte 20 of the probe.
        const std::int64_t transit = arrival - std::int64_t(fieldAt(datagram.payload, 20));
        // The first probe has no predecessor to differ from. After that the estimate moves a
        // sixteenth of the way: from 0, a transit change of 160 ns gives 10 ns.
        if (started)
            jitter += (std::abs(double(transit - lastTransit)) - jitter) / 16;
        started = true;
        lastTransit = transit;
    }
};

} // namespace

class TestMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void relayedStreamIsCountedAsRecorded_data();
    void relayedStreamIsCountedAsRecorded();
    void countsWhileHandOversWait();
    void offCountsNothing();
};

void TestMeasurement::relayedStreamIsCountedAsRecorded_data()
{
    QTest::addColumn<Impairments>("plan");
    QTest::newRow("untouched") << Impairments{};
    QTest::newRow("drops") << Impairments{{3, 4, 5, 90, 150}, {}, {}, {}};
    QTest::newRow("duplicates") << Impairments{{}, {0, 7, 8, 120}, {}, {}};
    QTest::newRow("swaps") << Impairments{{}, {}, {10, 50, 52}, {}};
    QTest::newRow("delays") << Impairments{{}, {}, {}, {20, 21, 100}};
    // Three dropped, three duplicated, and two swaps plus two delays make four reordered. So 197
    // distinct probes arrive, and the interval skips 3 + 4 = 7.
    QTest::newRow("all at once") << Impairments{{2, 60, 61}, {30, 31, 140}, {40, 80}, {100, 160}};
}

void TestMeasurement::relayedStreamIsCountedAsRecorded()
{
    QFETCH(Impairments, plan);
    constexpr int Count = 200;
    UdpServer server;
    server.setMeasuring(true);
    server.setActive(true);
    JitterReference reference;
    std::uint64_t handed = 0;
    // The handler runs while runHandOversUntil() is working, so the reference and the count are
    // complete once that returns.
    server.setOnUDPRead([&](UdpServer &, const net::ReceivedDatagram &datagram) {
        reference.add(datagram);
        ++handed;
    });

    const RelayRecord record = relay(server.boundPort(), Count, plan);
    QVERIFY(testing::runHandOversUntil(server, [&] { return handed == record.forwarded.size(); }));
    const std::vector<net::StreamReport> reports = server.takeMeasureInterval();
    QCOMPARE(reports.size(), std::size_t(1));
    const net::StreamReport &stream = reports.front();
    QCOMPARE(stream.stream, Stream);
    QCOMPARE(stream.total.received, record.distinct());
    QCOMPARE(stream.lost(), record.dropped);
    QCOMPARE(stream.total.duplicated, record.forwarded.size() - record.distinct());
    QCOMPARE(stream.total.reordered, record.reordered());
    QCOMPARE(stream.total.tooOld, 0u);
    // One interval, the whole run: each sequence skipped over came later or never.
    QCOMPARE(stream.interval.skipped, record.dropped + record.reordered());
    // The jitter is optional and has to be present before it is dereferenced below.
    QVERIFY(stream.total.jitterNs);
    QVERIFY2(std::abs(*stream.total.jitterNs - reference.jitter) <= 0.01 * reference.jitter,
             qPrintable(QStringLiteral("%1 ns against %2 ns")
                            .arg(*stream.total.jitterNs)
                            .arg(reference.jitter)));
}

// Three datagrams, each its own batch, fit the hand-over's depth: the
// listener takes and counts them all while the main thread runs none.
void TestMeasurement::countsWhileHandOversWait()
{
    UdpServer server;
    server.setMeasuring(true);
    server.setActive(true);
    LoopbackPeer sender;
    // Sequence 2 is left out, which makes the one loss expected at the end.
    for (std::uint64_t sequence : {0, 1, 3}) {
        sender.sendTo(server.boundPort(), probe(sequence));
        std::this_thread::sleep_for(20ms);
    }
    std::uint64_t received = 0;
    // Polls without running any hand-over, for at most 100 sleeps of 20 ms. Repeated taking does
    // no harm, because the total goes on across intervals.
    for (int attempt = 0; attempt < 100 && received < 3; ++attempt) {
        std::this_thread::sleep_for(20ms);
        const std::vector<net::StreamReport> reports = server.takeMeasureInterval();
        // There is no report until the stream's first probe has been counted.
        if (!reports.empty())
            received = reports.front().total.received;
    }
    QCOMPARE(received, 3u);
    QCOMPARE(server.takeMeasureInterval().front().lost(), 1u);
}

void TestMeasurement::offCountsNothing()
{
    UdpServer server;
    server.setActive(true);
    LoopbackPeer sender;
    sender.sendTo(server.boundPort(), probe(0));
    // The first probe must have been dealt with before measuring is turned on, or it might still
    // be counted.
    QVERIFY(testing::runHandOversUntil(server, [&] { return server.counters().received == 1; }));
    QVERIFY(server.takeMeasureInterval().empty());
    server.setMeasuring(true);
    sender.sendTo(server.boundPort(), probe(1));
    QVERIFY(testing::runHandOversUntil(server, [&] { return server.counters().received == 2; }));
    // A total of 1 shows that the earlier probe was not added afterwards.
    QCOMPARE(server.takeMeasureInterval().front().total.received, 1u);
}

QTEST_GUILESS_MAIN(TestMeasurement)
#include "tst_measurement.moc"
