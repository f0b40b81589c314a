// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The statistics without a window: a fake clock and fake counts.
#include "app/exitline.h"
#include "core/statistics.h"

#include <QTest>

// Drives Statistics by hand: the lambdas given to it in make() read the fixture's fields at the
// moment they are called, so a test moves time and traffic by assigning m_now, m_counters or
// m_shown between two calls of figures(). Qt Test runs init() before each test function, which
// puts those fields back to zero. The formatting test skips Statistics and fills a Figures itself.
// The lambdas hold this fixture's address, so a Statistics made here must not outlive it.
class TestStatistics : public QObject
{
    Q_OBJECT

private:
    net::EndpointCounters m_counters;
    qint64 m_shown = 0;
    qint64 m_now = 0;
    int m_resets = 0;

    std::unique_ptr<Statistics> make()
    {
        auto statistics =
            std::make_unique<Statistics>(Statistics::Sources{[this] { return m_counters; },
                                                             [this] {
                                                                 // Clears the counters but leaves m_shown alone, so a
                                                                 // reset of the shown lines has to come from
                                                                 // Statistics itself.
                                                                 m_counters = {};
                                                                 ++m_resets;
                                                             },
                                                             [this] { return m_shown; }});
        statistics->setClock([this] { return m_now; });
        return statistics;
    }

private slots:
    void init()
    {
        m_counters = {};
        m_shown = 0;
        m_now = 0;
        m_resets = 0;
    }

    void rateIsSampledWheneverAsked()
    {
        auto statistics = make();
        QCOMPARE(statistics->figures().receivedPerSecond, 0.0);
        m_now = 500;
        m_counters.received = 1000;
        QCOMPARE(statistics->figures().receivedPerSecond, 2000.0);
        m_now = 1000;
        m_counters.received = 1500;
        // The rate reaches back to the first sample: 1500 datagrams in 1000 ms. Over the last step
        // alone it would be 500 in 500 ms, or 1000.
        QCOMPARE(statistics->figures().receivedPerSecond, 1500.0);
    }

    void resetStartsEveryFigureFromZero()
    {
        auto statistics = make();
        statistics->figures();
        m_counters.received = 7;
        m_counters.sent = 3;
        m_shown = 40;
        m_now = 100;
        QVERIFY(statistics->figures().receivedPerSecond > 0);
        statistics->reset();
        QCOMPARE(m_resets, 1);
        const Statistics::Figures figures = statistics->figures();
        QCOMPARE(figures.counters, net::EndpointCounters{});
        QCOMPARE(figures.shownLines, 0);
        QCOMPARE(figures.receivedPerSecond, 0.0);
        m_shown = 45;
        // The source still counts from the beginning, so the 40 lines at the reset are taken off:
        // 45 - 40 = 5.
        QCOMPARE(statistics->figures().shownLines, 5);
    }

    void notesHaveALineOfTheirOwnWhileTheyHaveSomethingToSay()
    {
        auto statistics = make();
        QString note;
        QString note2;
        statistics->addNote([&] { return note; });
        statistics->addNote([&] { return note2; });
        QVERIFY(statistics->figures().notes.isEmpty());
        note = QStringLiteral("定时发送 3/20");
        const Statistics::Figures figures = statistics->figures();
        // note2 is still empty here and must leave no blank entry in the list.
        QCOMPARE(figures.notes, QStringList{note});
        QVERIFY(statisticsLine(figures, 1).endsWith(QStringLiteral("关闭时丢弃 0")));
        QCOMPARE(statisticsLine(figures, NotesLine), note);
        note2 = QStringLiteral("本地 0.0.0.0:8000");
        QCOMPARE(statisticsLine(statistics->figures(), NotesLine),
                 QStringLiteral("定时发送 3/20    本地 0.0.0.0:8000"));
    }

    void linesAndExitLine()
    {
        Statistics::Figures figures;
        // The values differ from one another and from the 10 and 11.4 below, so two figures
        // swapped in a line would show. The initialiser goes by position: a counter added to the
        // struct in the middle shifts those after it.
        figures.counters = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13};
        figures.shownLines = 10;
        figures.receivedPerSecond = 11.4;
        QCOMPARE(statisticsLine(figures, 0),
                 QStringLiteral("接收 1 包 2 字节    显示 10 行    速率 11 包/秒    被拒绝 13"));
        QCOMPARE(statisticsLine(figures, 1),
                 QStringLiteral("丢弃: 队列满 3 超长 4    空包 5    接收错误 6    "
                                "发送 7 包 8 字节    发送失败 9    关闭时丢弃 12"));
        QCOMPARE(exitLine(figures),
                 QStringLiteral("received=1 received_bytes=2 shown=10 dropped_queue=3 "
                                "dropped_long=4 ignored_empty=5 receive_errors=6 sent=7 "
                                "sent_bytes=8 send_failures=9 dropped_closing=12 refused=13"));
    }

    void shownIsOffAtStartAndOfferedOnTheLogMenu()
    {
        auto statistics = make();
        QVERIFY(!statistics->shown());
        QVERIFY(statistics->menuEntries(MenuHost::SendBox).isEmpty());
        const QList<MenuEntry> entries = statistics->menuEntries(MenuHost::ReceiveLog);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].text, QStringLiteral("显示统计"));
        QCOMPARE(entries[0].kind, MenuEntry::Kind::Toggle);
        entries[0].run(true);
        QVERIFY(statistics->shown());
        // Asks for the entries again, as the list fetched before the toggle still holds the state
        // of that time.
        QVERIFY(statistics->menuEntries(MenuHost::ReceiveLog)[0].checked);
    }
};

QTEST_GUILESS_MAIN(TestStatistics)

#include "tst_statistics.moc"
