// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// 往返测量 (--rtt): probes to an echo, matched and timed, told per interval
// and over the whole run.
#include "echothread.h"

#include "core/pacedload.h"
#include "core/roundtrips.h"
#include "core/rttreport.h"
#include "core/udpendpoint.h"
#include "net/probe.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// A plain echo that answers each probe copies(sequence) times (0: drops it)
// and nothing else.
EchoThread probeEcho(const std::function<int(std::uint64_t)> &copies)
{
    // The function is captured by value. The parameter is a reference, often to a temporary made
    // for the call, and would be gone by the time the echo handles a datagram.
    return EchoThread([copies](const std::string &datagram) {
        const std::optional<net::Probe> probe = net::readProbe(datagram);
        return probe ? copies(probe->sequence) : 0;
    });
}

// The numbers belong together: 5 arrivals are 4 received and 1 duplicate, 320 bytes make 64 for
// each arrival, and a delay sum of 1,000,000 ns over 4 echoes gives the mean of 250 µs. The one
// skipped sequence is printed as lost 1.
net::RttFigures figuresOfFour()
{
    net::RttFigures figures;
    figures.echoes.arrived = 5;
    figures.echoes.arrivedBytes = 320;
    figures.echoes.received = 4;
    figures.echoes.duplicated = 1;
    figures.echoes.skipped = 1;
    figures.echoes.delayMinNs = 100'000;
    figures.echoes.delayMaxNs = 400'000;
    figures.echoes.delaySumNs = 1'000'000;
    for (const std::uint64_t us : {100, 200, 300, 400})
        figures.roundTrips.add(us * 1000);
    return figures;
}

} // namespace

class TestRoundTrips : public QObject
{
    Q_OBJECT

private slots:
    // An interval line is measuring's for the echoes, "rtt_us" appended.
    void intervalLines()
    {
        const net::RttFigures figures = figuresOfFour();
        // The two times are microseconds exactly one second apart, so the rates can be read off
        // the figures: 5 arrivals give 5.0 a second and 320 bytes give 2560 bits a second. The
        // duplicate counts in both rates.
        const QString json = rttIntervalJsonLine(0xABCD, figures, 1'000'001, 2'000'001);
        QVERIFY2(
            json.startsWith(
                R"({"type":"interval","stream":"0000abcd","start":1.000001,"end":2.000001,)"
                R"("received":4,"lost":1,"duplicated":1,"reordered":0,"too_old":0,)"
                R"("jitter_us":null,"delay_us":{"min":100.000,"mean":250.000,"max":400.000},)"),
            qPrintable(json));
        // The histogram's percentiles are approximate: the 200 µs sample comes back as 199.680,
        // while the smallest and largest samples are exact. The text line below rounds the same
        // value to 0.200 ms.
        QVERIFY2(json.endsWith(R"("rate_pps":5.0,"rate_bps":2560,)"
                               R"("rtt_us":{"min":100.000,"p50":199.680,"p90":400.000,)"
                               R"("p99":400.000,"max":400.000}})"),
                 qPrintable(json));
        const QString text = rttIntervalTextLine(0xABCD, figures, 1'000'001, 2'000'001);
        QVERIFY2(
            text.startsWith(u"interval "_s)
                && text.contains(u" stream 0000abcd: received 4 lost 1 duplicated 1 "_s)
                && text.endsWith(u" rtt min/p50/p90/p99/max = 0.100/0.200/0.400/0.400/0.400 ms"_s),
            qPrintable(text));
        // With no echoes the figures are null and not 0, so an empty interval cannot be read as
        // one with instant round trips.
        const QString empty = rttIntervalJsonLine(0xABCD, {}, 1'000'001, 2'000'001);
        QVERIFY2(
            empty.endsWith(R"("rtt_us":{"min":null,"p50":null,"p90":null,"p99":null,"max":null}})"),
            qPrintable(empty));
    }

    void echoWait_data()
    {
        QTest::addColumn<QList<qint64>>("roundTripsMs");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("none seen") << QList<qint64>{} << 1000;
        // Twice 300 ms is 600, below the floor, so the wait stays at 1000.
        QTest::newRow("short ones") << QList<qint64>{1, 300} << 1000;
        QTest::newRow("a long one") << QList<qint64>{1, 800} << 1600;
        // Twice two hours would be 14,400,000 ms; the wait is capped at one hour.
        QTest::newRow("hours") << QList<qint64>{7'200'000} << 3'600'000;
    }

    // A second after the last probe, or twice the longest round trip seen.
    void echoWait()
    {
        QFETCH(QList<qint64>, roundTripsMs);
        QFETCH(int, waitMs);
        net::RttHistogram seen;
        for (const qint64 ms : roundTripsMs)
            seen.add(std::uint64_t(ms) * 1'000'000);
        QCOMPARE(RoundTrips::echoWaitMs(seen), waitMs);
    }

    void eachIntervalAddsUpToTheWhole_data()
    {
        QTest::addColumn<int>("every"); // every nth sequence is answered copies times
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("duplicated");
        QTest::newRow("every echo") << 1 << 1 << 60 << 0;
        // Any 60 sequences in a row hold 12 multiples of 5, so 48 come back wherever numbering
        // starts. In the next row 15 multiples of 4 are answered twice, which adds 15 duplicates
        // but leaves received at 60.
        QTest::newRow("every fifth lost") << 5 << 0 << 48 << 0;
        QTest::newRow("every fourth doubled") << 4 << 2 << 60 << 15;
    }

    // 60 probes at 300 a second, intervals of 50 ms: the intervals' echoes
    // and round trips add up to the whole run's, which says what never came
    // back.
    void eachIntervalAddsUpToTheWhole()
    {
        QFETCH(int, every);
        QFETCH(int, copies);
        QFETCH(int, received);
        QFETCH(int, duplicated);
        EchoThread echo =
            probeEcho([=](std::uint64_t sequence) { return sequence % every == 0 ? copies : 1; });
        UdpEndpoint endpoint;
        PacedLoad load(
            endpoint,
            [&] {
                return Destination{u"127.0.0.1"_s, echo.port()};
            },
            [] { return QByteArray(); });
        RoundTrips roundTrips(endpoint, load);
        roundTrips.setReportEvery(50);
        // Both spies are attached before start(), so the first interval cannot be missed.
        QSignalSpy intervals(&roundTrips, &RoundTrips::intervalEnded);
        QSignalSpy finished(&roundTrips, &RoundTrips::finished);
        net::LoadPlan plan;
        plan.perSecond = 300;
        plan.count = 60;
        roundTrips.start(plan);
        QVERIFY(roundTrips.active());
        // Sending takes about 0.2 s, and the wait for late echoes adds at least a second, so the
        // run ends well inside this limit.
        QVERIFY(finished.wait(10000));
        QVERIFY(!roundTrips.active());
        QCOMPARE(roundTrips.sent(), 60u);

        std::uint64_t intervalReceived = 0, intervalDuplicated = 0, intervalTimed = 0;
        qint64 lastEndUs = 0;
        for (const QList<QVariant> &each : std::as_const(intervals)) {
            const auto interval = each.at(0).value<RoundTripInterval>();
            // Intervals must join without a gap or an overlap, since an echo falling between two
            // of them would be missing from the sums. A lastEndUs of 0 means there is no earlier
            // interval to join.
            QVERIFY(lastEndUs == 0 || interval.startUs == lastEndUs);
            lastEndUs = interval.endUs;
            intervalReceived += interval.report.interval.echoes.received;
            intervalDuplicated += interval.report.interval.echoes.duplicated;
            intervalTimed += interval.report.interval.roundTrips.count();
        }
        QVERIFY(intervals.size() >= 4);
        const auto whole = finished.at(0).at(0).value<RoundTripInterval>();
        // The last interval closes at the same moment as the run, so no echo can be counted in the
        // whole and in none of the intervals.
        QCOMPARE(whole.endUs, lastEndUs);
        const net::RttFigures &total = whole.report.total;
        QCOMPARE(total.echoes.received, std::uint64_t(received));
        QCOMPARE(total.echoes.duplicated, std::uint64_t(duplicated));
        QCOMPARE(intervalReceived, total.echoes.received);
        QCOMPARE(intervalDuplicated, total.echoes.duplicated);
        QCOMPARE(intervalTimed, total.roundTrips.count());
        // Round trips are in nanoseconds, so the upper bound is one second, ample for loopback.
        QVERIFY(total.roundTrips.min() > 0 && total.roundTrips.max() < 1'000'000'000);
        const QString summary = rttSummaryText(roundTrips.stream(), total, roundTrips.sent());
        // For the row that loses every fifth this expects 60 probes sent, 48 echoes received, 12
        // lost. Duplicates do not lower the lost figure.
        QVERIFY2(summary.contains(QStringLiteral("60 probes sent, %1 echoes received, %2 lost")
                                      .arg(received)
                                      .arg(60 - received)),
                 qPrintable(summary));
    }
};

QTEST_GUILESS_MAIN(TestRoundTrips)
#include "tst_roundtrips.moc"
