// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/receiveview.h"

#include "ui/follownewest.h"
#include "core/peerentry.h"

#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QListView>
#include <QScopedValueRollback>

#include <algorithm>

ReceiveView::ReceiveView(QPlainTextEdit *log, QListView *peers, QObject *parent)
    : QObject(parent)
    , m_peerView(peers)
    , m_log(log)
{
    m_peerView->setModel(&m_peers);
    m_batch.setSingleShot(true);
    connect(&m_batch, &QTimer::timeout, this, &ReceiveView::showBatch);
}

void ReceiveView::addPeer(const QString &entry, const Destination &destination)
{
    queuePeer({entry, destination});
}

void ReceiveView::queuePeer(const PeerListModel::Peer &peer)
{
    m_pendingPeers.append(peer);
    // Of more than the list holds only the newest could stay.
    if (m_pendingPeers.size() > m_peers.capacity())
        m_pendingPeers.removeFirst();
    startBatch();
}

void ReceiveView::addPeer(const net::SocketAddress &sender)
{
    if (m_lastSenderPeer.entry.isEmpty() || !(sender == m_lastSender)) {
        m_lastSender = sender;
        const std::string ip = sender.ipText();
        m_lastSenderPeer = {peerEntry(ip, sender.port()),
                            {QString::fromStdString(ip), sender.port()}};
    }
    queuePeer(m_lastSenderPeer);
}

void ReceiveView::addLine(const QString &line, bool counted)
{
    m_log.append(line, counted);
    startBatch();
}

void ReceiveView::addEntry(const LogEntry &entry, bool counted)
{
    m_log.append(entry, counted);
    startBatch();
}

void ReceiveView::addLine(LogLineFormat::Deferred line)
{
    m_log.append(std::move(line));
    startBatch();
}

void ReceiveView::startBatch()
{
    if (!m_batch.isActive())
        m_batch.start(std::max<qint64>(BatchMs, m_rest.remainingTime()));
}

void ReceiveView::showPending()
{
    m_batch.stop();
    showPendingPeers();
    m_log.flush();
}

// A flood of long lines can leave more text waiting than one batch writes;
// the rest follows once the view has rested, as long again as the batch took
// times WriteShareInverse - 1 (FloodShareInverse - 1 when the log dropped
// entries since the last batch).
void ReceiveView::showBatch()
{
    QElapsedTimer spent;
    spent.start();
    const bool flooded = m_log.droppedEntries() > m_droppedBefore;
    m_droppedBefore = m_log.droppedEntries();
    showPendingPeers();
    const bool more = m_log.flushBatch();
    const int shareInverse = flooded ? FloodShareInverse : WriteShareInverse;
    m_rest.setRemainingTime(std::min<qint64>(spent.elapsed() * (shareInverse - 1), MostRestMs));
    if (more)
        startBatch();
}

void ReceiveView::showPendingPeers()
{
    if (m_pendingPeers.isEmpty())
        return;
    const QScopedValueRollback programChange(m_changingPeers, true);
    FollowNewest follow(m_peerView);
    forgetPickIfCut(m_peers.cutBy(m_pendingPeers.size()));
    const int removed = m_peers.append(m_pendingPeers);
    m_pendingPeers.clear();
    const bool perPixel = m_peerView->verticalScrollMode() == QAbstractItemView::ScrollPerPixel;
    follow.removedAbove(perPixel ? removed * PeerListModel::RowHeight : removed);
}

// A picked sender that is cut takes its selection with it. Left alone, the
// list would make the next row current and select it, a pick nobody made,
// and scroll to it.
void ReceiveView::forgetPickIfCut(int cut)
{
    QItemSelectionModel *selection = m_peerView->selectionModel();
    const QModelIndexList selected = selection->selectedRows();
    if (std::any_of(selected.begin(), selected.end(),
                    [cut](const QModelIndex &row) { return row.row() < cut; }))
        selection->clearSelection();
    if (selection->currentIndex().isValid() && selection->currentIndex().row() < cut)
        selection->clearCurrentIndex();
}

void ReceiveView::clearLog()
{
    m_log.clear();
}

void ReceiveView::clearPeers()
{
    const QScopedValueRollback programChange(m_changingPeers, true);
    m_pendingPeers.clear();
    m_peers.clear();
}
