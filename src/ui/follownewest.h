// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

class QAbstractScrollArea;

// The one scrolling rule of the receive log and the peer list, for the span
// of one update: a view scrolled to its end follows the newest line; a view
// the user scrolled up stays on the lines it shows, also when older lines
// are cut from the top.
class FollowNewest
{
public:
    explicit FollowNewest(QAbstractScrollArea *view);
    ~FollowNewest();
    FollowNewest(const FollowNewest &) = delete;
    FollowNewest &operator=(const FollowNewest &) = delete;

    // Lines were removed above the first line shown, in scroll-bar steps.
    void removedAbove(int steps) { m_removedAbove += steps; }

private:
    QAbstractScrollArea *m_view;
    int m_firstShown;
    bool m_atEnd;
    int m_removedAbove = 0;
};
