// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/repeattimer.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <climits>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Beat indices count up from 0, so -1 can never be mistaken for one. That lets a single list of
// qint64 keep beats and ends in the order they came.
constexpr qint64 Finished = -1;
// Only a bound on how long a broken timer may keep a test waiting.
constexpr int WaitLimitMs = 10000;

// What a timer emitted, in order: beat indices, and Finished.
class Recorder
{
public:
    // The lambdas capture this and are tied only to the timer, so a recorder must stay where it is
    // for as long as its timer can emit. Slots run in the order they were connected: made before a
    // test's own handlers, the recorder has already logged a beat when those handlers see it.
    explicit Recorder(RepeatTimer &timer)
    {
        QObject::connect(&timer, &RepeatTimer::beat,
                         [this](qint64 index) { log.push_back(index); });
        QObject::connect(&timer, &RepeatTimer::finished, [this] { log.push_back(Finished); });
    }

    std::vector<qint64> log;
};

// From 0 with a count of 3 this gives 0, 1, 2, -1. A count of 0 gives only the closing -1.
std::vector<qint64> beatsThenFinished(qint64 from, qint64 count)
{
    std::vector<qint64> expected;
    for (qint64 i = from; i < from + count; ++i)
        expected.push_back(i);
    expected.push_back(Finished);
    return expected;
}

// Runs the event loop until timer's run ends.
bool waitForFinished(RepeatTimer &timer)
{
    QSignalSpy finished(&timer, &RepeatTimer::finished);
    // The isActive() test has to come first. A run that is already over has emitted its signal
    // before the spy existed, so waiting for another would last the full limit and then fail.
    return !timer.isActive() || finished.wait(WaitLimitMs);
}

// Gives a timer that has ended the chance to beat again if it were going to.
void runEventLoopFor(int intervals, int intervalMs)
{
    QTest::qWait(intervals * intervalMs);
}

} // namespace

class TestRepeatTimer : public QObject
{
    Q_OBJECT

private slots:
    void firstPointAfter_data();
    void firstPointAfter();
    void millisecondsUntil_data();
    void millisecondsUntil();

    void countGivesThatManyBeatsThenFinished_data();
    void countGivesThatManyBeatsThenFinished();
    void firstBeatComesFromTheEventLoop();
    void stopFromBeatEndsAtOnce_data();
    void stopFromBeatEndsAtOnce();
    void stopBeforeFirstBeat();
    void restarts_data();
    void restarts();
    void outOfRangeRejected_data();
    void outOfRangeRejected();
    void rejectedStartKeepsRunGoing();
};

// Points lie at whole multiples of the interval, and the answer is the first one strictly after
// the elapsed time, which is the quotient rounded down, plus one. 12 ms at a 10 ms interval gives
// 1 + 1 = 2, and exactly 10 ms also gives 2, not 1.
void TestRepeatTimer::firstPointAfter_data()
{
    QTest::addColumn<qint64>("elapsedNs");
    QTest::addColumn<qint64>("intervalNs");
    QTest::addColumn<qint64>("point");

    const qint64 ms = 1000000;
    // clang-format off
    QTest::newRow("at start") << qint64(0) << 10 * ms << qint64(1);
    // Rounding must go down and not toward zero: -5 / 10 becomes -1, and adding one gives point 0.
    // Plain integer division would give 0 and so point 1.
    QTest::newRow("before the start") << -5 * ms << 10 * ms << qint64(0);
    QTest::newRow("just before a point") << 10 * ms - 1 << 10 * ms << qint64(1);
    QTest::newRow("on a point") << 10 * ms << 10 * ms << qint64(2);
    QTest::newRow("late by less than an interval") << 12 * ms << 10 * ms << qint64(2);
    // Points 1, 2 and 3 at 10, 20 and 30 ms have gone by, so the answer is point 4 at 40 ms.
    // Missed points are skipped, not made up for.
    QTest::newRow("work outlasting three points") << 35 * ms << 10 * ms << qint64(4);
    QTest::newRow("one hour interval") << 3600000 * ms - 1 << 3600000 * ms << qint64(1);
    // The LL suffix keeps the products in 64 bits. A year is 31,536,000,000 ms, which is more than
    // a 32-bit int holds, and its length in nanoseconds still fits a qint64.
    QTest::newRow("a year at 1 ms") << 365LL * 24 * 3600 * 1000 * ms << ms << 365LL * 24 * 3600 * 1000 + 1;
    // clang-format on
}

void TestRepeatTimer::firstPointAfter()
{
    QFETCH(qint64, elapsedNs);
    QFETCH(qint64, intervalNs);
    QFETCH(qint64, point);
    // The leading :: is needed because the test slot of the same name hides the free function
    // inside this class.
    QCOMPARE(::firstPointAfter(std::chrono::nanoseconds(elapsedNs),
                               std::chrono::nanoseconds(intervalNs)),
             point);
}

void TestRepeatTimer::millisecondsUntil_data()
{
    QTest::addColumn<qint64>("pointNs");
    QTest::addColumn<qint64>("elapsedNs");
    QTest::addColumn<int>("wait");

    const qint64 ms = 1000000;
    // clang-format off
    QTest::newRow("due") << 10 * ms << 10 * ms << 0;
    // A point already behind gives 0 and never a negative wait.
    QTest::newRow("past") << 10 * ms << 11 * ms << 0;
    QTest::newRow("whole milliseconds") << 20 * ms << 10 * ms << 10;
    // 0.3 ms remain and the answer is 1. Rounding down would give 0 and have a timer wake before
    // its point is due.
    QTest::newRow("a fraction rounds up") << 20 * ms << 19 * ms + 700000 << 1;
    QTest::newRow("a nanosecond rounds up") << 20 * ms + 1 << 10 * ms << 11;
    QTest::newRow("one hour") << 3600000 * ms << qint64(0) << 3600000;
    // clang-format on
}

void TestRepeatTimer::millisecondsUntil()
{
    QFETCH(qint64, pointNs);
    QFETCH(qint64, elapsedNs);
    QFETCH(int, wait);
    QCOMPARE(
        ::millisecondsUntil(std::chrono::nanoseconds(pointNs), std::chrono::nanoseconds(elapsedNs)),
        wait);
}

void TestRepeatTimer::countGivesThatManyBeatsThenFinished_data()
{
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<qint64>("count");

    // clang-format off
    QTest::newRow("one beat") << 1 << qint64(1);
    QTest::newRow("five at 1 ms") << 1 << qint64(5);
    QTest::newRow("three at 7 ms") << 7 << qint64(3);
    QTest::newRow("fifty at 1 ms") << 1 << qint64(50);
    // This row can end within the ten second limit only because the first beat falls at the start
    // of the run and not one interval later. With a count of 1 there is no second beat to wait
    // for.
    QTest::newRow("one beat of an hour") << RepeatTimer::MaximumInterval << qint64(1);
    // clang-format on
}

void TestRepeatTimer::countGivesThatManyBeatsThenFinished()
{
    QFETCH(int, intervalMs);
    QFETCH(qint64, count);

    RepeatTimer timer;
    Recorder recorder(timer);
    QVERIFY(timer.start(intervalMs, count));
    QVERIFY(timer.isActive());
    QCOMPARE(timer.total(), count);
    QCOMPARE(timer.interval(), intervalMs);
    QVERIFY(waitForFinished(timer));

    QCOMPARE(recorder.log, beatsThenFinished(0, count));
    QVERIFY(!timer.isActive());
    QCOMPARE(timer.fired(), count);
    // The cap keeps the one hour row from waiting three hours: it waits 3 * 10 ms, while the 1 ms
    // rows wait 3 ms. The log is then compared again to show that no beat followed the end.
    runEventLoopFor(3, std::min(intervalMs, 10));
    QCOMPARE(recorder.log, beatsThenFinished(0, count));
}

void TestRepeatTimer::firstBeatComesFromTheEventLoop()
{
    RepeatTimer timer;
    Recorder recorder(timer);
    QVERIFY(timer.start(RepeatTimer::MaximumInterval, 0));
    // start() itself emits nothing, so a caller can still connect handlers after it. The spy made
    // below relies on this to catch beat 0.
    QVERIFY(recorder.log.empty());
    QCOMPARE(timer.fired(), qint64(0));

    QSignalSpy beats(&timer, &RepeatTimer::beat);
    QVERIFY(beats.wait(WaitLimitMs));
    QCOMPARE(recorder.log, std::vector<qint64>{0});
    QVERIFY(timer.isActive()); // the next beat is an hour away
    // stop() emits finished before it returns, which is why the log can be compared without
    // running the event loop again.
    timer.stop();
    QCOMPARE(recorder.log, (std::vector<qint64>{0, Finished}));
}

void TestRepeatTimer::stopFromBeatEndsAtOnce_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("stopAt");

    // clang-format off
    QTest::newRow("until stopped") << qint64(0) << qint64(2);
    QTest::newRow("within a count") << qint64(5) << qint64(2);
    // Beat 2 is the last of three, so the stop and the natural end meet in the same beat. The run
    // must still log one Finished and not two.
    QTest::newRow("at the last beat") << qint64(3) << qint64(2);
    QTest::newRow("at the first beat") << qint64(3) << qint64(0);
    // clang-format on
}

void TestRepeatTimer::stopFromBeatEndsAtOnce()
{
    QFETCH(qint64, count);
    QFETCH(qint64, stopAt);

    const int intervalMs = 2;
    RepeatTimer timer;
    Recorder recorder(timer);
    std::vector<qint64> seenInStop;
    // Connected after the recorder, so when stop() is called here the log already holds the
    // current beat, and the copy taken next shows just what stop() added.
    connect(&timer, &RepeatTimer::beat, &timer, [&](qint64 index) {
        if (index == stopAt) {
            timer.stop();
            seenInStop = recorder.log;
            QVERIFY(!timer.isActive());
        }
    });
    QVERIFY(timer.start(intervalMs, count));
    QVERIFY(waitForFinished(timer));

    // With stopAt 2 the copy must read 0, 1, 2, -1.
    QCOMPARE(seenInStop, beatsThenFinished(0, stopAt + 1)); // finished before stop() returned
    runEventLoopFor(5, intervalMs);
    QCOMPARE(recorder.log, beatsThenFinished(0, stopAt + 1));
    QCOMPARE(timer.fired(), stopAt + 1);
}

void TestRepeatTimer::stopBeforeFirstBeat()
{
    RepeatTimer timer;
    Recorder recorder(timer);
    timer.stop(); // not running: nothing happens
    QVERIFY(recorder.log.empty());

    QVERIFY(timer.start(1, 10));
    timer.stop();
    // The second call finds no run to end, so the log must hold one Finished and not two.
    timer.stop();
    QCOMPARE(recorder.log, std::vector<qint64>{Finished});
    runEventLoopFor(5, 1);
    QCOMPARE(recorder.log, std::vector<qint64>{Finished});
    QCOMPARE(timer.fired(), qint64(0));
}

void TestRepeatTimer::restarts_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<int>("firstIntervalMs");
    QTest::addColumn<qint64>("firstCount");
    QTest::addColumn<qint64>("firstRunBeats");

    // An hour's interval gives exactly one beat before the restart.
    const int hour = RepeatTimer::MaximumInterval;
    // clang-format off
    QTest::newRow("after its count") << "after count" << 1 << qint64(4) << qint64(4);
    QTest::newRow("after stop") << "after stop" << hour << qint64(0) << qint64(1);
    QTest::newRow("while running") << "while running" << hour << qint64(0) << qint64(1);
    // The handler restarts on beat index 1, after beats 0 and 1, so the first run counts two beats
    // although it has no limit of its own.
    QTest::newRow("from a beat handler") << "from beat" << 1 << qint64(0) << qint64(2);
    QTest::newRow("from the finished handler") << "from finished" << 1 << qint64(4) << qint64(4);
    // clang-format on
}

// A second run of three beats at 2 ms follows the first.
void TestRepeatTimer::restarts()
{
    QFETCH(QString, when);
    QFETCH(int, firstIntervalMs);
    QFETCH(qint64, firstCount);
    QFETCH(qint64, firstRunBeats);

    RepeatTimer timer;
    Recorder recorder(timer);
    // The second run also emits a beat 1 and a finished, which call the same handlers. Without
    // this flag each run would start another and the test would never end.
    bool restarted = false;
    const auto restartOnce = [&] {
        if (!restarted) {
            restarted = true;
            // In the cases where a run is still going, this call replaces it: the old run gets its
            // Finished first, and then the new one starts counting.
            QVERIFY(timer.start(2, 3));
        }
    };
    if (when == "from beat") {
        connect(&timer, &RepeatTimer::beat, &timer, [&](qint64 index) {
            if (index == 1)
                restartOnce();
        });
    } else if (when == "from finished") {
        connect(&timer, &RepeatTimer::finished, &timer, restartOnce);
    }

    QVERIFY(timer.start(firstIntervalMs, firstCount));
    if (when == "after count") {
        QVERIFY(waitForFinished(timer));
        restartOnce();
    } else if (when == "after stop" || when == "while running") {
        // Waits for beat 0 of the first run, so the log holds exactly one beat before the stop or
        // restart. The next beat would be an hour off.
        QVERIFY(QSignalSpy(&timer, &RepeatTimer::beat).wait(WaitLimitMs));
        if (when == "after stop")
            timer.stop();
        restartOnce();
    }
    // The two handler cases reach this point before their restart. Waiting for finished straight
    // away would catch the end of the first run, and the log would then be compared before the
    // second run had its beats.
    while (!restarted)
        QVERIFY(QSignalSpy(&timer, &RepeatTimer::beat).wait(WaitLimitMs));
    QVERIFY(waitForFinished(timer));

    // The first run ends with one finished; the second counts from 0 again.
    std::vector<qint64> expected = beatsThenFinished(0, firstRunBeats);
    const std::vector<qint64> second = beatsThenFinished(0, 3);
    // For the restart after a count of 4 the whole log is 0, 1, 2, 3, -1, 0, 1, 2, -1.
    expected.insert(expected.end(), second.begin(), second.end());
    QCOMPARE(recorder.log, expected);
    QCOMPARE(timer.fired(), qint64(3));
    QCOMPARE(timer.total(), qint64(3));
    QCOMPARE(timer.interval(), 2);
}

void TestRepeatTimer::outOfRangeRejected_data()
{
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<qint64>("count");

    // clang-format off
    QTest::newRow("interval 0") << 0 << qint64(1);
    QTest::newRow("negative interval") << -10 << qint64(1);
    QTest::newRow("interval past an hour") << RepeatTimer::MaximumInterval + 1 << qint64(1);
    QTest::newRow("lowest int") << INT_MIN << qint64(0);
    QTest::newRow("negative count") << 10 << qint64(-1);
    // clang-format on
}

void TestRepeatTimer::outOfRangeRejected()
{
    QFETCH(int, intervalMs);
    QFETCH(qint64, count);

    RepeatTimer timer;
    Recorder recorder(timer);
    QVERIFY(!timer.start(intervalMs, count));
    QVERIFY(!timer.isActive());
    runEventLoopFor(3, 1);
    QVERIFY(recorder.log.empty());
}

void TestRepeatTimer::rejectedStartKeepsRunGoing()
{
    RepeatTimer timer;
    Recorder recorder(timer);
    QVERIFY(timer.start(1, 5));
    // The arguments are checked before the current run is touched. A start that ended the old run
    // first would leave an extra Finished in the log and change total().
    QVERIFY(!timer.start(0, 5));
    QVERIFY(timer.isActive());
    QCOMPARE(timer.total(), qint64(5));
    QVERIFY(waitForFinished(timer));
    QCOMPARE(recorder.log, beatsThenFinished(0, 5));
}

QTEST_GUILESS_MAIN(TestRepeatTimer)
#include "tst_repeattimer.moc"
