// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/peerlistmodel.h"

#include <QSize>

#include <algorithm>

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

int PeerListModel::append(const QList<Peer> &entries)
{
    // Of a batch larger than the list can hold, only the newest can stay.
    const int keep = std::min<int>(entries.size(), m_capacity);
    const int overflow = rowCount() + keep - m_capacity;
    if (overflow > 0) {
        beginRemoveRows({}, 0, overflow - 1);
        m_entries.erase(m_entries.begin(), m_entries.begin() + overflow);
        endRemoveRows();
    }
    if (keep == 0)
        return std::max(overflow, 0);
    const int first = rowCount();
    beginInsertRows({}, first, first + keep - 1);
    m_entries.insert(m_entries.end(), entries.end() - keep, entries.end());
    endInsertRows();
    return std::max(overflow, 0);
}

void PeerListModel::clear()
{
    if (m_entries.empty())
        return;
    beginResetModel();
    m_entries.clear();
    endResetModel();
}
