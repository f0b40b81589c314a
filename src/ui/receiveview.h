// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "ui/peerlistmodel.h"
#include "ui/receivelog.h"

#include "net/socketaddress.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QListView;
class QPlainTextEdit;

// What the window shows of received datagrams: the receive log and the peer
// list. Datagrams handed in gather for a short while and are then shown in
// one batch, so a flood costs one layout and repaint per batch, not per
// datagram. Showing takes at most about 1/WriteShareInverse of the thread's
// time, and 1/FloodShareInverse while more come than the log keeps waiting
// (it drops some unshown anyway, and the time is the reading's): after a
// batch that took long, the next waits longer, while the log
// keeps no more waiting than it could hold (ReceiveLog). Handing a datagram
// in thus costs the same however fast they come, and what the log drops
// unshown is never laid out.
class ReceiveView : public QObject
{
    Q_OBJECT

public:
    // How long received datagrams gather before they are shown, at least.
    static constexpr int BatchMs = 40;
    // Showing may take one part in WriteShareInverse of the thread's time.
    static constexpr int WriteShareInverse = 5;
    // The same while the log drops waiting entries.
    static constexpr int FloodShareInverse = 20;
    // However long a batch took, the next follows within this.
    static constexpr int MostRestMs = 1000;

    ReceiveView(QPlainTextEdit *log, QListView *peers, QObject *parent = nullptr);

    void addPeer(const QString &entry, const Destination &destination = {});
    // The same for a sender; its entry is made once for a run of datagrams
    // from it.
    void addPeer(const net::SocketAddress &sender);
    // A line of a received datagram, or (not counted) of a sent one.
    void addLine(const QString &line, bool counted = true);
    void addEntry(const LogEntry &entry, bool counted = true);
    // A received datagram's line, made only if it is shown.
    void addLine(LogLineFormat::Deferred line);

    // True while the view itself changes the list, so that a selection moved
    // by removed rows is not taken for the user's pick.
    bool changingPeers() const { return m_changingPeers; }
    const PeerListModel &peers() const { return m_peers; }
    const ReceiveLog &log() const { return m_log; }

public slots:
    // Shows everything that has gathered, at once.
    void showPending();
    void clearLog();
    void clearPeers();

private:
    void queuePeer(const PeerListModel::Peer &peer);
    void showBatch();
    void startBatch();
    void showPendingPeers();
    void forgetPickIfCut(int cut);

    QListView *m_peerView;
    PeerListModel m_peers;
    QList<PeerListModel::Peer> m_pendingPeers;
    net::SocketAddress m_lastSender;
    PeerListModel::Peer m_lastSenderPeer;
    ReceiveLog m_log;
    QTimer m_batch;
    QDeadlineTimer m_rest{0};   // the next batch waits for it
    qint64 m_droppedBefore = 0; // the log's dropped entries as the last batch began
    bool m_changingPeers = false;
};
