// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/follownewest.h"

#include <QAbstractItemView>
#include <QScrollBar>

#include <algorithm>

FollowNewest::FollowNewest(QAbstractScrollArea *view)
    : m_view(view)
    , m_firstShown(view->verticalScrollBar()->value())
    , m_atEnd(m_firstShown >= view->verticalScrollBar()->maximum())
{
}

FollowNewest::~FollowNewest()
{
    QScrollBar *bar = m_view->verticalScrollBar();
    if (!m_atEnd) {
        bar->setValue(std::max(0, m_firstShown - m_removedAbove));
    } else if (auto *items = qobject_cast<QAbstractItemView *>(m_view)) {
        // An item view lays out new rows later; its range is not yet theirs.
        items->scrollToBottom();
    } else {
        bar->setValue(bar->maximum());
    }
}
