// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "windowtestmain.h"
#include "formfixture.h"
#include "loopback.h"
#include "ui/peerlistmodel.h"

#include <QItemSelectionModel>
#include <QListView>

#include <vector>

using testing::LoopbackPeer;

namespace {

// Sends count datagrams to the window's port, from each sender in turn, a
// few at a time so that none is lost, and shows them once the window has
// taken each.
void sendFromEach(TestWindow &form, const std::vector<LoopbackPeer> &senders, std::uint16_t port,
                  int count)
{
    constexpr int Step = 200;
    int taken = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&form.features().endpoint, &UdpEndpoint::received, [&taken] { ++taken; });
    for (int sent = 0; sent < count;) {
        for (const int end = std::min(sent + Step, count); sent < end; ++sent)
            QVERIFY(senders[std::size_t(sent) % senders.size()].sendTo(port, "x"));
        QTRY_COMPARE(taken, sent);
    }
    QObject::disconnect(counting);
    form.showReceived();
    QCoreApplication::processEvents();
}

int topRow(const QListView &list)
{
    return list.indexAt(QPoint(2, 2)).row();
}

QList<int> selectedRows(const QListView &list)
{
    QList<int> rows;
    for (const QModelIndex &index : list.selectionModel()->selectedRows())
        rows << index.row();
    return rows;
}

} // namespace

class TestPeerPick : public QObject
{
    Q_OBJECT

private slots:
    void pickStaysWithItsSenderOrGoesWithIt_data();
    void pickStaysWithItsSenderOrGoesWithIt();
};

void TestPeerPick::pickStaysWithItsSenderOrGoesWithIt_data()
{
    QTest::addColumn<int>("newer");
    QTest::addColumn<bool>("pickKept");

    QTest::newRow("newer senders leave it in the list") << 3000 << true;
    QTest::newRow("newer senders cut it") << PeerListModel::DefaultCapacity << false;
}

// The figures of a flood: 13,000 senders, a click on one of them, and more
// senders after it, which cut the list's oldest rows.
void TestPeerPick::pickStaysWithItsSenderOrGoesWithIt()
{
    QFETCH(int, newer);
    QFETCH(bool, pickKept);
    auto form = makeForm();
    const std::uint16_t port = startOnSystemPort(*form);
    QVERIFY(port != 0);
    std::vector<LoopbackPeer> senders(5);
    sendFromEach(*form, senders, port, 13000);
    QListView &list = *form->peerList;
    QCOMPARE(list.model()->rowCount(), PeerListModel::DefaultCapacity);

    constexpr int Picked = 6000;
    const QModelIndex picked = list.model()->index(Picked, 0);
    list.scrollTo(picked, QAbstractItemView::PositionAtTop);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(picked).center());
    const QString entry = picked.data().toString();
    QCOMPARE(form->peerAddressEdit->text() + u':' + form->peerPortEdit->text(), entry);
    const int top = topRow(list);

    sendFromEach(*form, senders, port, newer);
    QCOMPARE(list.model()->rowCount(), PeerListModel::DefaultCapacity);
    QCOMPARE(form->peerAddressEdit->text() + u':' + form->peerPortEdit->text(), entry);
    if (pickKept) {
        // The same row, moved up by the rows cut above it; the view with it.
        QCOMPARE(selectedRows(list), QList<int>{Picked - newer});
        QCOMPARE(list.currentIndex().row(), Picked - newer);
        QCOMPARE(list.currentIndex().data().toString(), entry);
        QCOMPARE(topRow(list), top - newer);
    } else {
        // Nothing picked that nobody picked; the view shows the oldest rows
        // left, those that followed the ones it showed.
        QCOMPARE(selectedRows(list), QList<int>{});
        QVERIFY(!list.currentIndex().isValid());
        QCOMPARE(topRow(list), 0);
    }
}

TAMSEL_WINDOW_TEST_MAIN(TestPeerPick)

#include "tst_peerpick.moc"
