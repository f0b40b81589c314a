// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/destination.h"

#include <QAbstractListModel>
#include <QStringList>

#include <deque>

// The entries of the peer list, oldest first. Holds at most capacity()
// entries: when more arrive, the oldest go first.
class PeerListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int DefaultCapacity = 10000;
    static constexpr int RowHeight = 13;

    explicit PeerListModel(QObject *parent = nullptr, int capacity = DefaultCapacity);

    int capacity() const { return m_capacity; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // A sender as the list shows it, and where a click on it sends.
    struct Peer
    {
        QString entry;
        Destination destination;
    };

    QString entry(int row) const;
    Destination destination(int row) const;
    // How many of the oldest entries appending count entries cuts.
    int cutBy(qsizetype count) const;
    // Returns how many of the oldest entries made room for the new ones.
    int append(const QList<Peer> &peers);
    void clear();

private:
    std::deque<Peer> m_entries;
    int m_capacity;
};
