// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// 图表: opened from the log's menu, it samples the endpoint's counters once a
// second into lines of at most KeptSamples points, and is gone once closed.
#include "windowtestmain.h"
#include "formfixture.h"
#include "loopback.h"

#include "core/counterrates.h"
#include "core/measure.h"
#include "core/roundtrips.h"
#include "net/probe.h"
#include "ui/chartentry.h"
#include "ui/chartwindow.h"

#include <QChart>
#include <QLineSeries>
#include <QMenu>

#include <algorithm>

using namespace testing;
using namespace Qt::StringLiterals;

namespace {

constexpr int Flood = 5000;

// Picks 图表… on the log's menu; the chart it opened.
ChartWindow *openChart(TestWindow &form)
{
    std::unique_ptr<QMenu> menu(form.makeMenu(MenuHost::ReceiveLog, form.receiveLog));
    for (QAction *action : menu->actions()) {
        if (action->text() == u"图表…"_s) {
            action->trigger();
            return form.findChild<ChartWindow *>();
        }
    }
    return nullptr;
}

// A sample a millisecond or more after the one before, so that it has rates.
void sampleAfterAMoment(ChartWindow &chart)
{
    QTest::qWait(2);
    chart.sampleNow();
}

std::optional<double> lastValue(const QLineSeries *line)
{
    if (line->count() == 0)
        return std::nullopt;
    return line->at(line->count() - 1).y();
}

// The highest of the line's values from the point first on.
double highestFrom(const QLineSeries *line, int first)
{
    double highest = 0;
    for (int i = first; i < line->count(); ++i)
        highest = std::max(highest, line->at(i).y());
    return highest;
}

} // namespace

class TestChart : public QObject
{
    Q_OBJECT

private slots:
    void ratesOfCounts_data()
    {
        QTest::addColumn<quint64>("then");
        QTest::addColumn<quint64>("now");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<double>("perSecond");
        QTest::newRow("steady") << quint64(100) << quint64(1100) << qint64(1000) << 1000.0;
        QTest::newRow("half a second") << quint64(0) << quint64(500) << qint64(500) << 1000.0;
        QTest::newRow("nothing") << quint64(7) << quint64(7) << qint64(1000) << 0.0;
        QTest::newRow("reset in between") << quint64(900) << quint64(30) << qint64(1000) << 30.0;
        QTest::newRow("past 2^53")
            << quint64(1) << (quint64(1) << 60) << qint64(1000) << double(quint64(1) << 60);
    }

    void ratesOfCounts()
    {
        QFETCH(quint64, then);
        QFETCH(quint64, now);
        QFETCH(qint64, ms);
        QFETCH(double, perSecond);
        QCOMPARE(ratePerSecond(then, now, ms), perSecond);
    }

    // The first sample, and one at the same time as the one before, have
    // nothing to tell; later ones the counts' growth in that time.
    void counterRatesSampleTheCounters()
    {
        net::EndpointCounters counters;
        CounterRates rates([&] { return counters; });
        QCOMPARE(rates.series().size(), 5);
        const QList<std::optional<double>> none(5);
        QCOMPARE(rates.sample(1000), none);
        counters.received = 50;
        counters.receivedBytes = 5000;
        counters.sent = 2;
        counters.sentBytes = 20;
        counters.droppedQueue = 1;
        QCOMPARE(rates.sample(1000), none);
        const QList<std::optional<double>> rated = {100.0, 4.0, 2.0, 10000.0, 40.0};
        QCOMPARE(rates.sample(1500), rated);
    }

    // One chart of datagrams and one of bytes a second, each with a line in
    // and one out, and the system's drops with the datagrams; one of what
    // 测量 lost and one of its delays and jitter; one of the round trips'
    // percentiles; a second pick raises the same window.
    void opensFromTheLogMenuOnce()
    {
        TestWindow form;
        ChartWindow *chart = openChart(form);
        QVERIFY(chart);
        QVERIFY(chart->isVisible() && chart->isWindow());
        QCOMPARE(chart->charts().size(), 5);
        QCOMPARE(chart->lines().size(), 13);
        for (const QChart *each : chart->charts()) {
            QCOMPARE(each->axes(Qt::Horizontal).size(), 1);
            QCOMPARE(each->axes(Qt::Vertical).size(), 1);
            QVERIFY(!each->axes(Qt::Vertical).constFirst()->titleText().isEmpty());
            QCOMPARE(each->axes(Qt::Horizontal).constFirst()->titleText(), u"时间"_s);
        }
        QCOMPARE(chart->lines().constFirst()->name(), u"接收"_s);
        QCOMPARE(openChart(form), chart);
        QCOMPARE(form.findChildren<ChartWindow *>().size(), 1);
    }

    // A flood on loopback: the chart's lines show it in and out, its clock
    // samples on its own, and no line grows past KeptSamples.
    void samplesAFloodAndStaysBounded()
    {
        TestWindow form;
        const std::uint16_t port = startOnSystemPort(form);
        QVERIFY(port);
        ChartWindow *chart = openChart(form);
        QVERIFY(chart);
        QLineSeries *received = chart->lines()[0];
        QLineSeries *sent = chart->lines()[1];
        QLineSeries *receivedBytes = chart->lines()[3];
        sampleAfterAMoment(*chart);
        QCOMPARE(lastValue(received), 0.0);
        const int beforeFlood = received->count();

        LoopbackPeer peer;
        int sentCount = 0;
        for (int i = 0; i < Flood; ++i)
            sentCount += peer.sendTo(port, std::string(100, 'f')) ? 1 : 0;
        setText(form.peerAddressEdit, u"127.0.0.1"_s);
        setText(form.peerPortEdit, QString::number(peer.port()));
        click(form.sendButton);
        QTRY_COMPARE(form.features().endpoint.counters().datagramsAccounted(),
                     std::uint64_t(sentCount));
        sampleAfterAMoment(*chart);
        // The chart's own clock may have sampled while the flood came in.
        QVERIFY(highestFrom(received, beforeFlood) > 0);
        QVERIFY(highestFrom(sent, beforeFlood) > 0);
        for (int i = beforeFlood; i < received->count(); ++i)
            QCOMPARE(receivedBytes->at(i).y(), received->at(i).y() * 100);

        const int before = received->count();
        QTRY_VERIFY_WITH_TIMEOUT(received->count() > before, 3 * ChartWindow::SampleMs);

        while (received->count() < ChartWindow::KeptSamples)
            sampleAfterAMoment(*chart);
        for (int i = 0; i < 20; ++i)
            sampleAfterAMoment(*chart);
        for (const QLineSeries *line : chart->lines().mid(0, 5))
            QCOMPARE(line->count(), ChartWindow::KeptSamples);
        // Measuring is off: its lines have no point.
        for (const QLineSeries *line : chart->lines().mid(5))
            QCOMPARE(line->count(), 0);
        QCOMPARE(lastValue(received), 0.0);
    }

    // With 测量 on, each interval that ends is one point of its loss and of
    // the probes' delays; a sample with no new interval adds none.
    void drawsWhatMeasuringFound()
    {
        TestWindow form;
        const std::uint16_t port = startOnSystemPort(form);
        QVERIFY(port);
        Measure &measure = form.features().measure;
        measure.setOn(true);
        ChartWindow *chart = openChart(form);
        QVERIFY(chart);
        const QList<QLineSeries *> lines = chart->lines();
        QCOMPARE(lines[5]->name(), u"丢失"_s);

        LoopbackPeer peer;
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const std::uint64_t sentNs = std::uint64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
        for (std::uint64_t sequence : {0, 1, 3, 4}) {
            std::string probe(40, '\0');
            net::writeProbe(probe, {0x5EED, sequence, sentNs});
            QVERIFY(peer.sendTo(port, probe));
        }
        QTRY_COMPARE(form.features().endpoint.counters().datagramsAccounted(), std::uint64_t(4));
        measure.endInterval();
        chart->sampleNow();
        QCOMPARE(lastValue(lines[5]), 1.0);
        for (int delay = 6; delay <= 8; ++delay)
            QVERIFY(lastValue(lines[delay]).value_or(-1) >= 0);
        QVERIFY(*lastValue(lines[6]) <= *lastValue(lines[7]));
        QVERIFY(*lastValue(lines[7]) <= *lastValue(lines[8]));
        const int points = lines[5]->count();
        chart->sampleNow();
        QCOMPARE(lines[5]->count(), points);
    }

    // While round trips run, each interval with echoes is one point of its
    // p50, p90 and p99 in milliseconds; none before the first interval.
    void drawsRoundTripPercentiles()
    {
        TestWindow form;
        LoopbackPeer echo;
        RoundTrips &roundTrips = form.features().roundTrips;
        ChartWindow *chart = openChart(form);
        QVERIFY(chart);
        const QList<QLineSeries *> lines = chart->lines().mid(10);
        QCOMPARE(lines[0]->name(), u"往返 p50"_s);
        QCOMPARE(lines[2]->name(), u"往返 p99"_s);
        QCOMPARE(chart->charts().constLast()->axes(Qt::Vertical).constFirst()->titleText(),
                 u"毫秒"_s);
        form.peerAddressEdit->setText(u"127.0.0.1"_s);
        form.peerPortEdit->setText(QString::number(echo.port()));
        roundTrips.setReportEvery(3'600'000);
        net::LoadPlan plan;
        plan.perSecond = 1000;
        plan.count = 10;
        form.features().failures.run([&] { roundTrips.start(plan); });
        chart->sampleNow();
        QCOMPARE(lines[0]->count(), 0);
        for (int i = 0; i < 10; ++i) {
            const std::optional<Received> got = echo.receive(5000ms);
            QVERIFY(got);
            QVERIFY(echo.sendTo(got->port, got->data));
        }
        QTRY_COMPARE(form.features().endpoint.counters().received, std::uint64_t(10));
        roundTrips.endInterval();
        chart->sampleNow();
        for (const QLineSeries *line : lines)
            QCOMPARE(line->count(), 1);
        QVERIFY(*lastValue(lines[0]) > 0 && *lastValue(lines[2]) < 1000);
        QVERIFY(*lastValue(lines[0]) <= *lastValue(lines[1]));
        QVERIFY(*lastValue(lines[1]) <= *lastValue(lines[2]));
        chart->sampleNow();
        QCOMPARE(lines[0]->count(), 1);
    }

    // Closed, the chart is gone with its clock; the window's closing closes it.
    void closedChartIsGone_data()
    {
        QTest::addColumn<bool>("byTheWindow");
        QTest::newRow("closed itself") << false;
        QTest::newRow("window closed") << true;
    }

    void closedChartIsGone()
    {
        QFETCH(bool, byTheWindow);
        TestWindow form;
        ChartWindow *chart = openChart(form);
        QVERIFY(chart);
        if (byTheWindow)
            form.close();
        else
            chart->close();
        QTRY_VERIFY(!form.findChild<ChartWindow *>());
        QVERIFY(!form.findChild<ChartEntry *>()->chart());
    }
};

TAMSEL_WINDOW_TEST_MAIN(TestChart)
#include "tst_chart.moc"
