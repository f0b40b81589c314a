// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/rtthistogram.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

class TestRttHistogram : public QObject
{
    Q_OBJECT

private slots:
    void percentilesWithinTheirPrecision_data();
    void percentilesWithinTheirPrecision();
    void emptyAndExtremes();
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
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> logOf(std::log(lowest), std::log(highest));
    std::vector<std::uint64_t> times;
    net::RttHistogram histogram, firstHalf, secondHalf;
    for (int i = 0; i < 20000; ++i) {
        times.push_back(std::uint64_t(std::exp(logOf(random))));
        histogram.add(times.back());
        (i % 2 ? firstHalf : secondHalf).add(times.back());
    }
    firstHalf.add(secondHalf);
    std::sort(times.begin(), times.end());
    for (double fraction : {0.5, 0.9, 0.99}) {
        const double exact = double(times[std::size_t(std::ceil(fraction * 20000)) - 1]);
        const double told = double(histogram.percentile(fraction));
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
    QCOMPARE(histogram.percentile(0.5), 0u);
    QCOMPARE(histogram.percentile(0.99), std::uint64_t(-1));
    histogram.clear();
    QCOMPARE(histogram.count(), 0u);
}

QTEST_APPLESS_MAIN(TestRttHistogram)
#include "tst_rtthistogram.moc"
