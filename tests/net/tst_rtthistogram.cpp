// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/rtthistogram.h"
#include "net/rttmeter.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// Checks the histogram of round-trip times against exact answers taken from the sorted samples,
// then the meter that fills such histograms from echoes. The percentile test is data driven: a row
// gives a range of magnitudes and one body draws samples within it, so the relative precision is
// checked from nanoseconds up to minutes. The echo test takes two intervals in turn, because a
// report's interval part starts afresh at each take while its total part carries on.
class TestRttHistogram : public QObject
{
    Q_OBJECT

private slots:
    void percentilesWithinTheirPrecision_data();
    void percentilesWithinTheirPrecision();
    void emptyAndExtremes();
    void echoesCountOnceEach();
};

void TestRttHistogram::percentilesWithinTheirPrecision_data()
{
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::newRow("nanoseconds") << 1.0 << 100.0;
    QTest::newRow("loopback") << 5e3 << 80e3;
    QTest::newRow("a wide area") << 1e6 << 400e6;
    QTest::newRow("minutes") << 1e9 << 600e9;
}

void TestRttHistogram::percentilesWithinTheirPrecision()
{
    QFETCH(double, lowest);
    QFETCH(double, highest);
    // The fixed seed repeats the same samples on each run, so a failure can be reproduced.
    std::mt19937_64 random(7);
    // Spreads the logarithms evenly, so small times get their share; drawn evenly themselves,
    // nearly all samples would lie near the highest.
    std::uniform_real_distribution<double> logOf(std::log(lowest), std::log(highest));
    std::vector<std::uint64_t> times;
    net::RttHistogram histogram, firstHalf, secondHalf;
    for (int i = 0; i < 20000; ++i) {
        times.push_back(std::uint64_t(std::exp(logOf(random))));
        histogram.add(times.back());
        (i % 2 ? firstHalf : secondHalf).add(times.back());
    }
    // Odd samples merged with even ones must answer as if all had been added to one histogram.
    firstHalf.add(secondHalf);
    std::sort(times.begin(), times.end());
    for (double fraction : {0.5, 0.9, 0.99}) {
        // Nearest rank, counted from 1: for 0.5 the rank is 10000, at index 9999; for 0.99 it is
        // 19800, at index 19799.
        const double exact = double(times[std::size_t(std::ceil(fraction * 20000)) - 1]);
        const double told = double(histogram.percentile(fraction));
        // The added half covers rounding to whole nanoseconds. At 50 ns the limit is 0.4 + 0.5 =
        // 0.9, so the answer must be exact there.
        QVERIFY2(std::abs(told - exact) <= 0.008 * exact + 0.5,
                 qPrintable(QStringLiteral("%1: %2 for %3").arg(fraction).arg(told).arg(exact)));
        QCOMPARE(firstHalf.percentile(fraction), histogram.percentile(fraction));
    }
    QCOMPARE(histogram.min(), times.front());
    QCOMPARE(histogram.max(), times.back());
    QCOMPARE(histogram.percentile(1), times.back());
    QCOMPARE(histogram.count(), 20000u);
}

void TestRttHistogram::emptyAndExtremes()
{
    net::RttHistogram histogram;
    QCOMPARE(histogram.percentile(0.5), 0u);
    histogram.add(0);
    histogram.add(std::uint64_t(-1));
    // Of two samples the rank for 0.5 is 1, the zero; for 0.99 it rounds up to 2, the largest
    // value 64 bits can hold.
    QCOMPARE(histogram.percentile(0.5), 0u);
    QCOMPARE(histogram.percentile(0.99), std::uint64_t(-1));
    histogram.clear();
    QCOMPARE(histogram.count(), 0u);
}

// Echoes of 0, 1, 3 and 2, the first of 1 again, of round trips 100, 200,
// 400 and 300 µs: every echo but the copy is a round trip.
void TestRttHistogram::echoesCountOnceEach()
{
    net::RttMeter meter(9);
    const std::uint64_t us = 1000;
    meter.count({9, 0, 1000 * us}, 1100 * us, 64);
    meter.count({9, 1, 2000 * us}, 2200 * us, 64);
    meter.count({9, 1, 2000 * us}, 2900 * us, 64);
    const net::RttReport first = meter.takeInterval();
    meter.count({9, 3, 3000 * us}, 3400 * us, 64);
    meter.count({9, 2, 4000 * us}, 4300 * us, 64);
    const net::RttReport second = meter.takeInterval();

    QCOMPARE(first.interval.roundTrips.count(), 2u);
    QCOMPARE(first.interval.echoes.duplicated, 1u);
    QCOMPARE(second.interval.roundTrips.min(), 300 * us);
    QCOMPARE(second.interval.echoes.reordered, 1u);
    QCOMPARE(second.total.roundTrips.count(), 4u);
    QCOMPARE(second.total.roundTrips.min(), 100 * us);
    QCOMPARE(second.total.roundTrips.max(), 400 * us);
    // The median of four is the second smallest, 200 µs, told to within 1.6 µs.
    QVERIFY(std::abs(double(second.total.roundTrips.percentile(0.5)) - 200e3) <= 0.008 * 200e3);
    QCOMPARE(second.total.echoes.received, 4u);
}

QTEST_APPLESS_MAIN(TestRttHistogram)
#include "tst_rtthistogram.moc"
