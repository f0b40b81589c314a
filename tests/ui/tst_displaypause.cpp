// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// 暂停显示: the receive log and the peer list stand still while counting,
// capture and replies go on, and the strip says how many datagrams it left out.
#include "windowtestmain.h"
#include "capturedrecords.h"
#include "formfixture.h"
#include "loopback.h"

#include "core/replyrules.h"
#include "ui/statisticsstrip.h"

#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// Few enough that their echoes fit the peer's receive queue.
constexpr int Held = 150;

QAction *pauseEntry(QMenu &menu)
{
    for (QAction *action : menu.actions())
        if (action->text() == u"暂停显示"_s)
            return action;
    return nullptr;
}

// Picks 暂停显示 on the log's menu; returns whether it was ticked before.
bool togglePause(TestWindow &form)
{
    std::unique_ptr<QMenu> menu(form.makeMenu(MenuHost::ReceiveLog, form.receiveLog));
    QAction *entry = pauseEntry(*menu);
    if (!entry || !entry->isCheckable())
        return false;
    const bool before = entry->isChecked();
    entry->trigger();
    return before;
}

QString stripNotes(TestWindow &form)
{
    form.statisticsStrip->refresh();
    return form.statisticsStrip->notesLabel()->text();
}

// Lets the window handle what it was handed and show what it would show.
void settle(TestWindow &form)
{
    QCoreApplication::processEvents();
    form.showReceived();
}

} // namespace

class TestDisplayPause : public QObject
{
    Q_OBJECT

private slots:
    void offAtStart()
    {
        TestWindow form;
        std::unique_ptr<QMenu> menu(form.makeMenu(MenuHost::ReceiveLog, form.receiveLog));
        QVERIFY(pauseEntry(*menu));
        QVERIFY(pauseEntry(*menu)->isCheckable() && !pauseEntry(*menu)->isChecked());
        QVERIFY(!form.features().displayPause.paused());
        QVERIFY(stripNotes(form).isEmpty());
    }

    void everythingButTheLogGoesOn_data()
    {
        QTest::addColumn<bool>("figuresShown");
        QTest::newRow("figures shown") << true;
        QTest::newRow("figures hidden") << false;
    }

    // While paused, datagrams arrive, are counted, captured and echoed, and
    // the window's own sends go out, but the log takes none of them. Resuming
    // shows what arrives from then on; those held back stay out.
    void everythingButTheLogGoesOn()
    {
        QFETCH(bool, figuresShown);
        TestWindow form;
        FeatureSet &features = form.features();
        features.statistics.setShown(figuresShown);
        features.sentLines.setShown(true);
        const std::uint16_t port = startOnSystemPort(form);
        QVERIFY(port);
        QTemporaryDir dir;
        const QString capture = dir.filePath(u"paused.pcap"_s);
        features.capture.start(capture);
        LoopbackPeer peer;
        setText(form.peerAddressEdit, u"127.0.0.1"_s);
        setText(form.peerPortEdit, QString::number(peer.port()));
        QVERIFY(peer.sendTo(port, "shown before"));
        QTRY_VERIFY((settle(form), form.receiveLog->toPlainText().contains(u"shown before"_s)));
        const QString before = form.receiveLog->toPlainText();

        QVERIFY(!togglePause(form));
        QVERIFY(features.displayPause.paused());
        ReplyRules echo = ReplyRules::echo();
        echo.perSenderPerSecond = 10 * Held;
        features.autoReply.start(echo);
        for (int i = 0; i < Held; ++i)
            QVERIFY(peer.sendTo(port, "held " + std::to_string(i)));
        click(form.sendButton);
        QTRY_COMPARE((settle(form), features.displayPause.unshown()), qint64(Held));

        const net::EndpointCounters counts = features.endpoint.counters();
        QCOMPARE(counts.received, std::uint64_t(Held + 1));
        QTRY_COMPARE(features.endpoint.counters().sent, std::uint64_t(Held + 1));
        settle(form);
        QCOMPARE(form.receiveLog->toPlainText(), before);
        QCOMPARE(features.statistics.figures().shownLines, 1);
        QCOMPARE(peerEntries(form).size(), 1);
        QVERIFY(stripNotes(form).contains(u"显示已暂停，未显示 %1 包"_s.arg(Held)));
        int echoes = 0;
        while (peer.receive(echoes < Held ? 2000ms : 0ms))
            ++echoes;
        QCOMPARE(echoes, Held + 1); // the echoes and the send from the box
        features.autoReply.stop();

        QVERIFY(togglePause(form));
        QVERIFY(!features.displayPause.paused());
        QVERIFY(!stripNotes(form).contains(u"显示已暂停"_s));
        QVERIFY(peer.sendTo(port, "shown after"));
        QTRY_VERIFY((settle(form), form.receiveLog->toPlainText().contains(u"shown after"_s)));
        QVERIFY(!form.receiveLog->toPlainText().contains(u"held"_s));
        QCOMPARE(features.statistics.figures().shownLines, 2);

        features.capture.stop();
        // Each datagram in and out: the first, those held and their echoes,
        // the send from the box, the last.
        QCOMPARE(capturedRecords(capture), long(1 + Held + Held + 1 + 1));
    }

    // Pausing again counts from zero.
    void eachPauseCountsAfresh()
    {
        TestWindow form;
        const std::uint16_t port = startOnSystemPort(form);
        LoopbackPeer peer;
        QVERIFY(!togglePause(form));
        QVERIFY(peer.sendTo(port, "one"));
        QTRY_COMPARE((settle(form), form.features().displayPause.unshown()), qint64(1));
        QVERIFY(togglePause(form));
        QVERIFY(!togglePause(form));
        QCOMPARE(form.features().displayPause.unshown(), qint64(0));
        QVERIFY(stripNotes(form).contains(u"未显示 0 包"_s));
    }
};

TAMSEL_WINDOW_TEST_MAIN(TestDisplayPause)
#include "tst_displaypause.moc"
