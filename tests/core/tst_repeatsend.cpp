// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The repeated send without a window: a fake send and a failure rule that
// records.
#include "core/failurerule.h"
#include "core/repeatsend.h"

#include <QTest>

#include <stdexcept>

namespace {

// Keeps the causes in call order, so a test can check both their text and how many times report()
// was called.
class RecordedFailures : public FailureRule
{
public:
    void report(const QString &cause) override { reported << cause; }
    QStringList reported;
};

} // namespace

class TestRepeatSend : public QObject
{
    Q_OBJECT

private slots:
    void sendsExactlyCountThenStops()
    {
        RecordedFailures failures;
        int sends = 0;
        RepeatSend repeat([&] { ++sends; }, failures);
        // The interval comes first, in milliseconds, then the count. Nothing spins the event loop
        // before the next check, so the run must still be active when start() returns.
        repeat.start(1, 5);
        QVERIFY(repeat.active());
        QTRY_VERIFY(!repeat.active());
        QCOMPARE(sends, 5);
        QCOMPARE(repeat.fired(), 5);
        QVERIFY(failures.reported.isEmpty());
    }

    void firstFailureStopsAndIsReportedOnce()
    {
        RecordedFailures failures;
        int sends = 0;
        RepeatSend repeat(
            [&] {
                if (++sends == 3)
                    throw std::runtime_error("refused");
            },
            failures);
        // A count of 0 sets no limit, so the exception thrown by the third send is the only thing
        // here that can end the run.
        repeat.start(1, 0);
        QTRY_VERIFY(!repeat.active());
        // Twenty more intervals of event loop: a run that had not really stopped would push sends
        // past 3 or report a second cause.
        QTest::qWait(20);
        QCOMPARE(sends, 3);
        QCOMPARE(failures.reported, QStringList{QStringLiteral("refused")});
    }

    void outOfRangeChangesNothing_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("count");
        // clang-format off
        QTest::newRow("interval 0") << qint64(0) << qint64(1);
        QTest::newRow("interval over an hour") << qint64(3600001) << qint64(1);
        // The shift is done on a qint64, because shifting a plain int by 40 would go past its
        // width and be undefined.
        QTest::newRow("interval past int") << (qint64(1) << 40) << qint64(1);
        QTest::newRow("count negative") << qint64(10) << qint64(-1);
        // clang-format on
    }

    void outOfRangeChangesNothing()
    {
        QFETCH(qint64, interval);
        QFETCH(qint64, count);
        RecordedFailures failures;
        RepeatSend repeat([] {}, failures);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, repeat.start(interval, count));
        QVERIFY(!repeat.active());
    }

    void menuOffersStartOrStopAndProgress()
    {
        RecordedFailures failures;
        RepeatSend repeat([] {}, failures);
        QVERIFY(repeat.menuEntries(MenuHost::ReceiveLog).isEmpty());
        QList<MenuEntry> entries = repeat.menuEntries(MenuHost::SendBox);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].text, QStringLiteral("定时发送…"));
        QCOMPARE(entries[0].kind, MenuEntry::Kind::AskNumbers);
        QCOMPARE(entries[0].numberFields.size(), 2);
        QVERIFY(repeat.progressNote().isEmpty());
        // The numbers follow the order of start(): an interval of 1000 ms, then a count of 0 for
        // no limit, which the progress note shows as ∞.
        entries[0].withNumbers({1000, 0});
        QVERIFY(repeat.active());
        QCOMPARE(repeat.progressNote(), QStringLiteral("定时发送 0/∞"));
        // The entries describe the state at the time of the call, so they are asked for again
        // after the start.
        entries = repeat.menuEntries(MenuHost::SendBox);
        QCOMPARE(entries[0].text, QStringLiteral("停止定时发送"));
        entries[0].run(false);
        QVERIFY(!repeat.active());
    }
};

QTEST_GUILESS_MAIN(TestRepeatSend)

#include "tst_repeatsend.moc"
