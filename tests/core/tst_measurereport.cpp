// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/measurereport.h"

#include <QTest>

// Checks the JSON lines for one interval and for the whole run against literal text, including the
// conversion of units and where null stands. Both rows use the same hand-filled StreamReport and
// time span, and the summary column picks the function.
class TestMeasureReport : public QObject
{
    Q_OBJECT

private slots:
    void jsonLines_data();
    void jsonLines();
};

void TestMeasureReport::jsonLines_data()
{
    QTest::addColumn<bool>("summary");
    QTest::addColumn<QString>("line");

    // Sequences 0, 1 and 4 arrived over two seconds; the last interval
    // brought only a copy of 4.
    QTest::newRow("interval") << false
                              << R"({"type":"interval","stream":"0000abcd","start":1.000001,)"
                                 R"("end":3.000001,"received":0,"lost":0,"duplicated":1,)"
                                 R"("reordered":0,"too_old":0,"jitter_us":null,"delay_us":null,)"
                                 R"("delay_var_us":null,"rate_pps":0.5,"rate_bps":256})";
    // Four arrivals in two seconds make 2.0 packets and 256 * 8 / 2 = 1024 bits a second, the copy
    // included. The mean delay is over the three received, 6000 / 3 = 2000 ns, and the variation
    // is 3.000 - 1.000 = 2.000 microseconds.
    QTest::newRow("summary") << true
                             << R"({"type":"summary","stream":"0000abcd","start":1.000001,)"
                                R"("end":3.000001,"received":3,"lost":2,"duplicated":1,)"
                                R"("reordered":0,"too_old":0,"jitter_us":0.125,)"
                                R"("delay_us":{"min":1.000,"mean":2.000,"max":3.000},)"
                                R"("delay_var_us":2.000,"rate_pps":2.0,"rate_bps":1024})";
}

void TestMeasureReport::jsonLines()
{
    QFETCH(bool, summary);
    QFETCH(QString, line);

    net::StreamReport stream;
    stream.stream = 0xABCD;
    stream.lowest = 0;
    stream.highest = 4;
    stream.interval.arrived = 1;
    stream.interval.arrivedBytes = 64;
    stream.interval.duplicated = 1;
    // This also carries over the one duplicate, which is not set again below, so the copy must
    // stay between the two groups of assignments.
    stream.total = stream.interval;
    stream.total.arrived = 4;
    stream.total.arrivedBytes = 256;
    stream.total.received = 3;
    stream.total.skipped = 2;
    stream.total.delayMinNs = 1000;
    stream.total.delayMaxNs = 3000;
    stream.total.delaySumNs = 6000;
    stream.total.jitterNs = 125;
    const qint64 start = 1'000'001;
    const qint64 end = 3'000'001;
    QCOMPARE(summary ? summaryJsonLine(stream, start, end) : intervalJsonLine(stream, start, end),
             line);
}

QTEST_APPLESS_MAIN(TestMeasureReport)
#include "tst_measurereport.moc"
