// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/streammeter.h"

#include <QStringList>
#include <QTest>

#include <limits>

using net::StreamMeter;
using Figures = QList<qulonglong>;

namespace {

constexpr std::uint64_t W = StreamMeter::Window;
constexpr std::uint64_t Last = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t Stream = 0xA1B2C3D4;

// "7", "W", "W+5" (the window plus 5) or "M" (2^64 - 1)
std::uint64_t sequenceOf(const QString &token)
{
    if (token == QStringLiteral("M"))
        return Last;
    if (token == QStringLiteral("W"))
        return W;
    // "W-1" is the highest sequence that still shares a window with 0.
    if (token.startsWith(u"W-"))
        return W - token.mid(2).toULongLong();
    if (token.startsWith(u"W+"))
        return W + token.mid(2).toULongLong();
    // Text that is no number gives 0 here, so a mistyped token would silently count as sequence 0.
    return token.toULongLong();
}

// received, skipped, duplicated, reordered, too old
Figures intervalOf(const net::StreamFigures &f)
{
    // The order must match the braces of the "intervals" column, since the figures are compared as
    // plain lists.
    return {f.received, f.skipped, f.duplicated, f.reordered, f.tooOld};
}

// received, expected, lost, duplicated, reordered, too old
Figures totalOf(const net::StreamReport &report)
{
    // Expected and lost are worked out by the report from its totals, so these lists have six
    // figures where the interval lists have five.
    const net::StreamFigures &f = report.total;
    return {f.received, report.expected(), report.lost(), f.duplicated, f.reordered, f.tooOld};
}

// The default times give each datagram the same delay of 1000 ns, so tests that only count
// sequences need not think of jitter.
void feed(StreamMeter &meter, std::uint32_t stream, std::uint64_t sequence,
          std::uint64_t sendNs = 1'000, std::uint64_t arrivalNs = 2'000)
{
    meter.count({stream, sequence, sendNs}, arrivalNs, 64);
}

} // namespace

// Tests feed made-up arrivals to a meter, with no socket or clock, and compare the reports of
// takeInterval. Taking a report ends the interval but keeps the totals and the sequences already
// seen.
class TestStreamMeter : public QObject
{
    Q_OBJECT

private slots:
    void countsExactly_data();
    void countsExactly();
    void jitterAndDelayFollowTheFirstCopies();
    void emptyIntervalHasNoJitterOrDelay();
    void streamsPastTheCapCountAsOther();
    void streamIdsAreCountedApart();
};

void TestStreamMeter::countsExactly_data()
{
    QTest::addColumn<QString>("arrivals"); // sequences; "|" ends an interval
    QTest::addColumn<QList<Figures>>("intervals");
    QTest::addColumn<Figures>("total");

    QTest::newRow("in order") << "0 1 2 3" << QList<Figures>{{4, 0, 0, 0, 0}}
                              << Figures{4, 4, 0, 0, 0, 0};
    // From 0 to 9 ten are expected; 2, 3, 6, 7 and 8 are missing, so five are skipped and lost.
    QTest::newRow("gaps") << "0 1 4 5 9" << QList<Figures>{{5, 5, 0, 0, 0}}
                          << Figures{5, 10, 5, 0, 0, 0};
    QTest::newRow("doubles") << "0 1 1 2 2 2" << QList<Figures>{{3, 0, 3, 0, 0}}
                             << Figures{3, 3, 0, 3, 0, 0};
    // 2 skips 1 and 4 skips 3. When these come late they count as reordered, and the interval's
    // skipped stays 2, while lost falls back to 6 - 6 = 0.
    QTest::newRow("swaps") << "0 2 1 4 3 5" << QList<Figures>{{6, 2, 0, 2, 0}}
                           << Figures{6, 6, 0, 0, 2, 0};
    // 2 is skipped in the first interval and 4 in the second; both arrive in the third, which
    // reports them as reordered without changing the earlier intervals.
    QTest::newRow("late across intervals")
        << "0 1 3 | 5 | 2 4 | 6"
        << QList<Figures>{{3, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {2, 0, 0, 2, 0}, {1, 0, 0, 0, 0}}
        << Figures{7, 7, 0, 0, 2, 0};
    // A late 3 moves the start of the expected range down: 3 to 6 makes four, of which 4 is lost.
    // It was never jumped over, so skipped stays 0.
    QTest::newRow("below the first")
        << "5 6 3" << QList<Figures>{{3, 0, 0, 1, 0}} << Figures{3, 4, 1, 0, 1, 0};
    // The meter can't tell a restarted sender from copies: the second run counts as three
    // duplicates and none received.
    QTest::newRow("restarted with the same id")
        << "0 1 2 3 | 0 1 2" << QList<Figures>{{4, 0, 0, 0, 0}, {0, 0, 3, 0, 0}}
        << Figures{4, 4, 0, 3, 0, 0};
    // W+1 skips 3 to W, which is W - 2 sequences. Then 1 lies W below the highest and is too old,
    // 2 lies W - 1 below and is known as a copy, and 3 still fits and is new.
    QTest::newRow("wrapped window") << "0 1 2 W+1 1 2 3 W+1" << QList<Figures>{{5, W - 2, 2, 1, 1}}
                                    << Figures{5, W + 2, W - 3, 2, 1, 1};
    // 0 is a copy while the highest is W-1, but too old once W has arrived: the window reaches W -
    // 1 below the highest.
    QTest::newRow("window's edge") << "0 W-1 0 W 0" << QList<Figures>{{3, W - 2, 1, 0, 1}}
                                   << Figures{3, W + 1, W - 2, 1, 0, 1};
    // Sequences too old for the window do not widen the expected range, which stays at one after a
    // first arrival of 2^64 - 1.
    QTest::newRow("forged highest first")
        << "M 0 M 1" << QList<Figures>{{1, 0, 1, 0, 2}} << Figures{1, 1, 0, 1, 0, 2};
    // 0 to 2^64 - 1 would be 2^64 expected, one more than fits, so the figure stops at 2^64 - 1
    // instead of wrapping to 0.
    QTest::newRow("forged jump") << "0 M 5 M" << QList<Figures>{{2, Last - 1, 1, 0, 1}}
                                 << Figures{2, Last, Last - 2, 1, 0, 1};
}

void TestStreamMeter::countsExactly()
{
    QFETCH(QString, arrivals);
    QFETCH(QList<Figures>, intervals);
    QFETCH(Figures, total);

    StreamMeter meter;
    QList<Figures> taken;
    // Outlives the loop because the totals are read from the last report taken.
    std::vector<net::StreamReport> reports;
    const QStringList spans = arrivals.split(u'|');
    for (const QString &span : spans) {
        // The blanks around "|" would otherwise give empty tokens, which sequenceOf reads as 0.
        for (const QString &token : span.split(u' ', Qt::SkipEmptyParts))
            feed(meter, Stream, sequenceOf(token));
        reports = meter.takeInterval();
        QCOMPARE(reports.size(), std::size_t(1));
        taken << intervalOf(reports.front().interval);
    }
    QCOMPARE(taken, intervals);
    QCOMPARE(totalOf(reports.front()), total);
}

void TestStreamMeter::jitterAndDelayFollowTheFirstCopies()
{
    StreamMeter meter;
    // Transits 5, 7, 4 and 8 ms; the copy of 1 and the late 0 count for neither.
    const std::uint64_t ms = 1'000'000;
    feed(meter, Stream, 1, 0, 5 * ms);
    feed(meter, Stream, 2, 10 * ms, 17 * ms);
    // This copy has a transit of 18 ms; if it counted, the longest delay below would not be 7 ms.
    feed(meter, Stream, 1, 0, 18 * ms);
    feed(meter, Stream, 3, 20 * ms, 24 * ms);
    const net::StreamReport first = meter.takeInterval().front();
    // Its transit is compared with the 4 ms from before the take, so the jitter must carry over
    // from one interval to the next.
    feed(meter, Stream, 4, 30 * ms, 38 * ms);
    const net::StreamReport second = meter.takeInterval().front();

    double jitter = 0;
    // The steps between transits 5, 7, 4 and 8 ms. Each moves the jitter by a sixteenth of the
    // difference: 0.125, then about 0.305, then about 0.536 ms.
    for (double d : {2.0, 3.0, 4.0})
        jitter += (d * ms - jitter) / 16;
    QVERIFY(first.interval.jitterNs);
    QVERIFY(qFuzzyCompare(*second.interval.jitterNs, jitter));
    QVERIFY(qFuzzyCompare(*second.total.jitterNs, jitter));
    QCOMPARE(first.interval.delayMinNs, std::int64_t(4 * ms));
    QCOMPARE(first.interval.delayMaxNs, std::int64_t(7 * ms));
    QCOMPARE(second.interval.delayMinNs, std::int64_t(8 * ms));
    QCOMPARE(second.total.delayMaxNs, std::int64_t(8 * ms));
    QCOMPARE(second.total.delayMeanNs(), 6.0 * ms);
    // Arrived counts the copy too: four datagrams of 64 bytes, though only three sequences are
    // new.
    QCOMPARE(first.interval.arrived, 4u);
    QCOMPARE(first.interval.arrivedBytes, 4u * 64);
}

void TestStreamMeter::emptyIntervalHasNoJitterOrDelay()
{
    StreamMeter meter;
    feed(meter, Stream, 0);
    meter.takeInterval();
    feed(meter, Stream, 0); // a copy only
    const net::StreamReport quiet = meter.takeInterval().front();
    QVERIFY(!quiet.interval.jitterNs);
    QVERIFY(!quiet.interval.hasDelay());
    QCOMPARE(quiet.interval.duplicated, 1u);
    // The total still has the jitter of the first interval, though the second had no new datagram
    // to measure.
    QVERIFY(quiet.total.jitterNs);
}

void TestStreamMeter::streamsPastTheCapCountAsOther()
{
    StreamMeter meter;
    // A stream id that changes with every datagram, and absurd send times.
    const std::size_t ids = StreamMeter::MostStreams + 1000;
    for (std::uint32_t id = 0; id < ids; ++id)
        feed(meter, id, Last - id, Last - id, id);
    const std::vector<net::StreamReport> reports = meter.takeInterval();
    // One report for each stream up to the cap, and a last one shared by the 1000 streams beyond
    // it.
    QCOMPARE(reports.size(), StreamMeter::MostStreams + 1);
    const net::StreamReport &other = reports.back();
    QVERIFY(other.other);
    QCOMPARE(other.total.received, 1000u);
    // The strays' sequences fall from one to the next. Judged as one stream they would count as
    // reordered, so the shared report must not compare them.
    QCOMPARE(other.total.duplicated + other.total.reordered + other.lost(), 0u);
    QVERIFY(!other.total.jitterNs);
    QVERIFY(!reports.front().other);
    QCOMPARE(reports.front().total.received, 1u);
}

void TestStreamMeter::streamIdsAreCountedApart()
{
    StreamMeter meter;
    for (std::uint64_t sequence : {0, 1, 2})
        feed(meter, 1, sequence);
    for (std::uint64_t sequence : {0, 2})
        feed(meter, 2, sequence);
    const std::vector<net::StreamReport> reports = meter.takeInterval();
    QCOMPARE(reports.size(), std::size_t(2));
    // The parentheses keep the macro from splitting its arguments at the commas inside the braces.
    QCOMPARE(totalOf(reports[0]), (Figures{3, 3, 0, 0, 0, 0}));
    QCOMPARE(totalOf(reports[1]), (Figures{2, 3, 1, 0, 0, 0}));
    meter.clear();
    // A stream that is merely quiet is still reported, so an empty result shows that clear forgets
    // the streams themselves.
    QVERIFY(meter.takeInterval().empty());
}

QTEST_APPLESS_MAIN(TestStreamMeter)
#include "tst_streammeter.moc"
