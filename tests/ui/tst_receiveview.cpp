// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "windowtestmain.h"
#include "formfixture.h"
#include "ui/peerlistmodel.h"
#include "ui/receivelog.h"
#include "ui/receiveview.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// Hands the window a datagram from 127.0.0.1:port as its endpoint does.
void receive(TestWindow &form, const QString &text, std::uint16_t port)
{
    const QByteArray bytes = text.toUtf8();
    net::ReceivedDatagram datagram;
    datagram.payload = std::string_view(bytes.constData(), std::size_t(bytes.size()));
    datagram.wireLength = datagram.payload.size();
    datagram.sender = net::SocketAddress(net::Ipv4Address{{127, 0, 0, 1}}, port);
    emit form.features().endpoint.received(datagram);
}

// The text of line l of datagram d, exactly length characters long when that
// leaves room for its "d.l:" label, so that a line cut short shows.
QString numberedLine(int d, int l, int length)
{
    QString line = QStringLiteral("%1.%2:").arg(d).arg(l);
    if (line.size() < length)
        line += QString(length - line.size(), QLatin1Char('x'));
    return line;
}

QString datagramText(int d, int lines, int length)
{
    QStringList text;
    for (int l = 0; l < lines; ++l)
        text << numberedLine(d, l, length);
    return text.join(QLatin1Char('\n'));
}

// A receive view on a shown log and list, as in the window.
struct ViewFixture
{
    ViewFixture()
    {
        log.resize(262, 266);
        peers.resize(155, 266);
        log.show();
        peers.show();
    }

    QPlainTextEdit log;
    QListView peers;
    ReceiveView view{&log, &peers};
};

// The entry shown at the top of a list view.
QString topEntry(const QListView &view)
{
    return view.indexAt(QPoint(2, 2)).data().toString();
}

} // namespace

class TestReceiveView : public QObject
{
    Q_OBJECT

private slots:
    void logKeepsNewestWholeLinesWithinCaps_data()
    {
        QTest::addColumn<int>("linesPerDatagram");
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<int>("datagrams");
        QTest::addColumn<int>("datagramsPerBatch");

        // clang-format off
        QTest::newRow("short lines past the line cap") << 1 << 10 << 25000 << 1000;
        QTest::newRow("long lines past the character cap") << 1 << 24576 << 400 << 10;
        QTest::newRow("many lines in one datagram") << 8193 << 0 << 12 << 1;
        QTest::newRow("mixed") << 100 << 80 << 300 << 7;
        QTest::newRow("one huge batch of long lines") << 1 << 24576 << 2000 << 2000;
        QTest::newRow("one huge batch of short lines") << 1 << 8 << 60000 << 60000;
        // clang-format on
    }

    void logKeepsNewestWholeLinesWithinCaps()
    {
        QFETCH(int, linesPerDatagram);
        QFETCH(int, lineLength);
        QFETCH(int, datagrams);
        QFETCH(int, datagramsPerBatch);

        QPlainTextEdit box;
        box.resize(262, 266);
        box.show();
        ReceiveLog log(&box);
        for (int d = 0; d < datagrams; ++d) {
            log.append(datagramText(d, linesPerDatagram, lineLength));
            QVERIFY(log.pendingLines() <= ReceiveLog::KeptLines + linesPerDatagram);
            QVERIFY(log.pendingCharacters() <= ReceiveLog::KeptCharacters + 8 * 24576);
            if (d % datagramsPerBatch == datagramsPerBatch - 1)
                log.flushBatch();
        }
        log.flush();

        QTextDocument *document = box.document();
        QVERIFY(document->blockCount() <= 2 * ReceiveLog::KeptLines + 1);
        QVERIFY(document->characterCount()
                <= ReceiveLog::KeptCharacters + ReceiveLog::BatchCharacters + 2 * 24576);
        const qsizetype totalLines = qsizetype(datagrams) * linesPerDatagram;
        const qsizetype longest = std::max<qsizetype>(lineLength, 12) + 1;
        const qsizetype expectedAtLeast =
            std::min({totalLines, ReceiveLog::KeptLines, ReceiveLog::KeptCharacters / longest});
        QVERIFY2(document->blockCount() - 1 >= expectedAtLeast,
                 qPrintable(QString::number(document->blockCount())));

        // Every kept line is whole, and they run on to the newest without a gap.
        QTextBlock block = document->lastBlock();
        QCOMPARE(block.text(), QString());
        int d = datagrams - 1;
        int l = linesPerDatagram - 1;
        for (block = block.previous(); block.isValid(); block = block.previous()) {
            QCOMPARE(block.text(), numberedLine(d, l, lineLength));
            if (--l < 0) {
                --d;
                l = linesPerDatagram - 1;
            }
        }
    }

    void logKeepsNewestLinesPastItsCap()
    {
        QPlainTextEdit box;
        box.resize(262, 266);
        box.show();
        ReceiveLog log(&box);
        const int total = 2 * ReceiveLog::KeptLines + 5000;
        for (int i = 0; i < total; ++i) {
            log.append(QString::number(i));
            if (i % 1000 == 999)
                log.flush();
        }
        log.flush();
        QTextDocument *document = box.document();
        QVERIFY(document->blockCount() >= ReceiveLog::KeptLines);
        QVERIFY(document->blockCount() <= 2 * ReceiveLog::KeptLines + 1);
        // The newest line is last, and the kept lines run on without a gap.
        QCOMPARE(document->lastBlock().previous().text(), QString::number(total - 1));
        const int first = document->firstBlock().text().toInt();
        QVERIFY(first > 0);
        QCOMPARE(document->blockCount() - 1, total - first);
    }

    void logFollowsNewestLineOnlyFromTheEnd()
    {
        QPlainTextEdit box;
        box.resize(262, 266);
        box.show();
        ReceiveLog log(&box);
        for (int i = 0; i < 500; ++i)
            log.append(QString::number(i));
        log.flush();
        QScrollBar *bar = box.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());

        bar->setValue(10); // the user scrolls up to read
        for (int i = 0; i < 500; ++i)
            log.append(QString::number(i));
        log.flush();
        QCOMPARE(bar->value(), 10);
    }

    void hugeBurstKeepsMemoryBounded()
    {
        QPlainTextEdit box;
        ReceiveLog log(&box);
        for (int i = 0; i < 10 * ReceiveLog::KeptLines; ++i)
            log.append(QStringLiteral("x"));
        QVERIFY(log.pendingLines() <= 2 * ReceiveLog::KeptLines);
        log.flush();
        QVERIFY(box.document()->blockCount() <= 2 * ReceiveLog::KeptLines + 1);
    }

    void deferredEntryShowsAsItsLine_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<bool>("dump");
        QTest::addColumn<bool>("prefixed");
        // clang-format off
        QTest::newRow("text") << QByteArray("plain") << false << false << false;
        QTest::newRow("line breaks, prefixed") << QByteArray("a\r\nb\rc\nd\n") << false << false << true;
        QTest::newRow("controls and bad UTF-8") << QByteArray("\x01\x7f\xff\xe2\x80\x8b", 6) << false << false << true;
        QTest::newRow("hex") << QByteArray("\0\x10 A", 4) << true << false << false;
        QTest::newRow("dump, prefixed") << QByteArray(40, 'q') << false << true << true;
        QTest::newRow("dump") << QByteArray("\r\n\t", 3) << true << true << false;
        QTest::newRow("as long as kept in the line") << QByteArray("ab\ncd").repeated(LogLineFormat::Deferred::InlinePayload / 5).leftJustified(LogLineFormat::Deferred::InlinePayload, 'e') << false << false << true;
        QTest::newRow("one byte longer") << QByteArray("ab\ncd").repeated(LogLineFormat::Deferred::InlinePayload / 5).leftJustified(LogLineFormat::Deferred::InlinePayload + 1, 'e') << false << false << true;
        // clang-format on
    }

    // Made later, an entry reads as the line made at once, in the box too,
    // and guesses its lines right where it can.
    void deferredEntryShowsAsItsLine()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, hex);
        QFETCH(bool, dump);
        QFETCH(bool, prefixed);
        LogLineFormat format;
        format.addPrefix([prefixed](const LogRecord &record) {
            return prefixed ? QStringLiteral("<%1> ").arg(record.peer.port()) : QString();
        });
        format.setDump([dump] { return dump; });
        const net::SocketAddress peer(net::Ipv4Address{{127, 0, 0, 1}}, 4321);
        const LogRecord record{LogRecord::Direction::Received,
                               std::string_view(payload.constData(), std::size_t(payload.size())),
                               peer,
                               {}};
        const PayloadForm form = hex ? PayloadForm::Hex : PayloadForm::Text;
        const QString line = format.line(record, form);
        const LogLineFormat::Deferred deferred = format.deferred(record, form);
        QCOMPARE(deferred.text(), line);
        if (!hex || dump)
            QCOMPARE(deferred.lines(), line.count(QLatin1Char('\n')) + 1);

        QPlainTextEdit atOnce, later;
        ReceiveLog atOnceLog(&atOnce), laterLog(&later);
        atOnceLog.append(line);
        laterLog.append(format.deferred(record, form));
        atOnceLog.flush();
        laterLog.flush();
        QCOMPARE(later.toPlainText(), atOnce.toPlainText());
        QCOMPARE(laterLog.shownEntries(), 1);
    }

    // Entries dropped while they wait, beyond what the box keeps, are never
    // shown nor counted as shown, but counted as dropped.
    void droppedWaitingEntriesAreNotShown()
    {
        QPlainTextEdit box;
        ReceiveLog log(&box);
        LogLineFormat format;
        const net::SocketAddress peer(net::Ipv4Address{{127, 0, 0, 1}}, 4321);
        const int total = int(ReceiveLog::KeptLines) + 100;
        for (int i = 0; i < total; ++i) {
            const QByteArray payload = QByteArray::number(i).rightJustified(9, '0');
            log.append(format.deferred(
                LogRecord{LogRecord::Direction::Received,
                          std::string_view(payload.constData(), std::size_t(payload.size())),
                          peer,
                          {}},
                PayloadForm::Text));
        }
        QCOMPARE(log.pendingLines(), ReceiveLog::KeptLines);
        QCOMPARE(log.droppedEntries(), 100);
        log.flush();
        QCOMPARE(log.shownEntries(), ReceiveLog::KeptLines);
        QCOMPARE(box.toPlainText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("000000100"));
    }

    void peerListDropsOldestPastItsCap()
    {
        PeerListModel model(nullptr, 100);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<PeerListModel::Peer> batch;
        for (int i = 0; i < 250; ++i)
            batch.append({QString::number(i), {}});
        model.append(batch.mid(0, 60));
        model.append(batch.mid(60));
        QCOMPARE(model.rowCount(), 100);
        QCOMPARE(model.entry(0), QStringLiteral("150"));
        QCOMPARE(model.entry(99), QStringLiteral("249"));
        QCOMPARE(model.append(batch), 100);
        QCOMPARE(model.entry(0), QStringLiteral("150"));
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.append({}), 0);
    }

    void peerListStaysPutWhileScrolledUpAtItsCap()
    {
        ViewFixture fixture;
        for (int i = 0; i < PeerListModel::DefaultCapacity; ++i)
            fixture.view.addPeer(QStringLiteral("10.0.0.1:%1").arg(i));
        fixture.view.showPending();
        QTRY_VERIFY(fixture.peers.verticalScrollBar()->maximum() > 0);
        fixture.peers.scrollTo(fixture.peers.model()->index(5000, 0),
                               QAbstractItemView::PositionAtTop); // the user reads here
        QTRY_COMPARE(topEntry(fixture.peers), QStringLiteral("10.0.0.1:5000"));

        for (int i = 0; i < 300; ++i)
            fixture.view.addPeer(QStringLiteral("10.0.0.2:%1").arg(i));
        fixture.view.showPending();
        QCOMPARE(fixture.peers.model()->rowCount(), PeerListModel::DefaultCapacity);
        QCoreApplication::processEvents();
        QCOMPARE(topEntry(fixture.peers), QStringLiteral("10.0.0.1:5000"));
    }

    void listFollowsNewestSenderOnlyFromTheEnd()
    {
        ViewFixture fixture;
        for (int i = 0; i < 100; ++i)
            fixture.view.addPeer(QStringLiteral("127.0.0.1:%1").arg(1000 + i));
        fixture.view.showPending();
        QAbstractItemModel *model = fixture.peers.model();
        const QRect viewport = fixture.peers.viewport()->rect();
        QTRY_VERIFY(viewport.contains(fixture.peers.visualRect(model->index(99, 0))));

        fixture.peers.scrollToTop(); // the user scrolls up to read
        for (int i = 0; i < 100; ++i)
            fixture.view.addPeer(QStringLiteral("127.0.0.1:2000"));
        fixture.view.showPending();
        QCoreApplication::processEvents();
        QVERIFY(viewport.contains(fixture.peers.visualRect(model->index(0, 0))));
    }

    void trimmingNeverCountsAsAPick()
    {
        auto form = makeForm();
        receive(*form, QStringLiteral("first"), 1111);
        form->showReceived();
        const QRect row = form->peerList->visualRect(form->peerList->model()->index(0, 0));
        QTest::mouseClick(form->peerList->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(form->peerPortEdit->text(), QStringLiteral("1111"));
        form->peerPortEdit->setText(QStringLiteral("typed"));

        for (int i = 0; i < PeerListModel::DefaultCapacity + 10; ++i)
            receive(*form, QStringLiteral("more"), 2222);
        form->showReceived();
        QCOMPARE(form->peerList->model()->rowCount(), PeerListModel::DefaultCapacity);
        QCOMPARE(peerEntries(*form).first(), QStringLiteral("127.0.0.1:2222"));
        QCOMPARE(form->peerPortEdit->text(), QStringLiteral("typed"));
    }
};

TAMSEL_WINDOW_TEST_MAIN(TestReceiveView)

#include "tst_receiveview.moc"
