#include "windowtestmain.h"
#include "formfixture.h"
#include "ui/peerlistmodel.h"
#include "ui/receivelog.h"

#include <QScrollBar>
#include <QTextBlock>

namespace {

void receive(TForm1 &form, const QString &text, std::uint16_t port)
{
    net::SocketHandle binding;
    binding.PeerIP = "127.0.0.1";
    binding.PeerPort = port;
    const QByteArray bytes = text.toUtf8();
    form.IdUDPServer1UDPRead(form.IdUDPServer1, std::string_view(bytes.constData(), bytes.size()),
                             binding);
}

} // namespace

class TestReceiveView : public QObject
{
    Q_OBJECT

private slots:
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

    void peerListDropsOldestPastItsCap()
    {
        PeerListModel model(nullptr, 100);
        QStringList batch;
        for (int i = 0; i < 250; ++i)
            batch << QString::number(i);
        model.append(batch.mid(0, 60));
        model.append(batch.mid(60));
        QCOMPARE(model.rowCount(), 100);
        QCOMPARE(model.entry(0), QStringLiteral("150"));
        QCOMPARE(model.entry(99), QStringLiteral("249"));
    }

    void listFollowsNewestSenderOnlyFromTheEnd()
    {
        auto form = makeForm();
        for (int i = 0; i < 100; ++i)
            receive(*form, QStringLiteral("x"), std::uint16_t(1000 + i));
        form->showReceived();
        QAbstractItemModel *model = form->ListBox1->model();
        const QRect viewport = form->ListBox1->viewport()->rect();
        QTRY_VERIFY(viewport.contains(form->ListBox1->visualRect(model->index(99, 0))));

        form->ListBox1->scrollToTop(); // the user scrolls up to read
        for (int i = 0; i < 100; ++i)
            receive(*form, QStringLiteral("x"), 2000);
        form->showReceived();
        QVERIFY(viewport.contains(form->ListBox1->visualRect(model->index(0, 0))));
    }

    void trimmingNeverCountsAsAPick()
    {
        auto form = makeForm();
        receive(*form, QStringLiteral("first"), 1111);
        form->showReceived();
        const QRect row = form->ListBox1->visualRect(form->ListBox1->model()->index(0, 0));
        QTest::mouseClick(form->ListBox1->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(form->rprt->text(), QStringLiteral("1111"));
        form->rprt->setText(QStringLiteral("typed"));

        for (int i = 0; i < PeerListModel::DefaultCapacity + 10; ++i)
            receive(*form, QStringLiteral("more"), 2222);
        form->showReceived();
        QCOMPARE(form->ListBox1->model()->rowCount(), PeerListModel::DefaultCapacity);
        QCOMPARE(peerEntries(*form).first(), QStringLiteral("127.0.0.1:2222"));
        QCOMPARE(form->rprt->text(), QStringLiteral("typed"));
    }
};

TAMSEL_WINDOW_TEST_MAIN(TestReceiveView)

#include "tst_receiveview.moc"
