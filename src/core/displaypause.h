// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"

#include <QObject>

// 暂停显示: while paused, the receive log and the peer list take nothing
// new (the log no sent lines either), and the datagrams they did not show
// are only counted; everything else that hangs off a datagram (counters,
// capture, replies) goes on. The datagrams left out stay left out: resuming
// shows those that arrive from then on, and the log's shown count says how
// many it never showed.
class DisplayPause : public QObject, public Feature
{
    Q_OBJECT

public:
    explicit DisplayPause(QObject *parent = nullptr);

    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    // A received datagram the log did not show while paused.
    void countUnshown() { ++m_unshown; }
    // Whether the log holds a received datagram back (counted as unshown).
    bool holdsReceived()
    {
        if (m_paused)
            countUnshown();
        return m_paused;
    }
    qint64 unshown() const { return m_unshown; }

    QList<MenuEntry> menuEntries(MenuHost host) override;
    QString progressNote() const override;

private:
    bool m_paused = false;
    qint64 m_unshown = 0;
};
