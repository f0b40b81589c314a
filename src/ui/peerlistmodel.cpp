// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/peerlistmodel.h"

#include <QSize>

#include <algorithm>

// Keeps the newest peers in a deque and announces its changes to the attached views. append()
// first removes from the front as many rows as cutBy() counts, then adds the end of the batch, so
// the size stays within the capacity. The row readers return an empty value for a row out of
// range.
PeerListModel::PeerListModel(QObject *parent, int capacity)
    : QAbstractListModel(parent)
    , m_capacity(capacity)
{
}

int PeerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant PeerListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return m_entries[static_cast<std::size_t>(index.row())].entry;
    // ReceiveView turns removed rows into pixels with the same RowHeight, so every row must have
    // this height.
    case Qt::SizeHintRole: return QSize(1, RowHeight);
    default: return {};
    }
}

QString PeerListModel::entry(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_entries[static_cast<std::size_t>(row)].entry;
}

Destination PeerListModel::destination(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_entries[static_cast<std::size_t>(row)].destination;
}

// Of a batch larger than the list can hold, only the newest can stay.
int PeerListModel::cutBy(qsizetype count) const
{
    // With capacity 10 and 8 rows, a batch of 5 cuts 3; a batch of 25 keeps 10 and cuts all 8.
    const auto keep = int(std::min<qsizetype>(count, m_capacity));
    return std::max(rowCount() + keep - m_capacity, 0);
}

int PeerListModel::append(const QList<Peer> &entries)
{
    const int cut = cutBy(entries.size());
    if (cut > 0) {
        beginRemoveRows({}, 0, cut - 1);
        m_entries.erase(m_entries.begin(), m_entries.begin() + cut);
        endRemoveRows();
    }
    const auto keep = int(std::min<qsizetype>(entries.size(), m_capacity));
    // An empty batch has no valid row range to announce.
    if (keep == 0)
        return cut;
    // Counted after the removal, so the new rows start behind the ones that stayed.
    const int first = rowCount();
    beginInsertRows({}, first, first + keep - 1);
    m_entries.insert(m_entries.end(), entries.end() - keep, entries.end());
    endInsertRows();
    return cut;
}

void PeerListModel::clear()
{
    if (m_entries.empty())
        return;
    beginResetModel();
    m_entries.clear();
    endResetModel();
}
