// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"
#include "core/repeattimer.h"

#include <QObject>

#include <functional>

class FailureRule;

// The repeated send: what 发送 would send, every so many milliseconds, a
// number of times or until stopped. Each beat sends anew; the first failure
// ends the repetition and is reported once.
class RepeatSend : public QObject, public Feature
{
    Q_OBJECT

public:
    // send does what one 发送 does and throws when that fails.
    RepeatSend(std::function<void()> send, FailureRule &failures, QObject *parent = nullptr);

    // Starts count sends (0: until stopped), one per intervalMs, the first at
    // once from the event loop; a repetition still going is replaced. Throws
    // std::out_of_range, changing nothing, for an interval outside
    // RepeatTimer's range or a negative count.
    void start(qint64 intervalMs, qint64 count);
    void stop();
    bool active() const { return m_timer.isActive(); }
    // Sends made in the current (or last) repetition, and how many it was
    // started for (0: until stopped).
    qint64 fired() const { return m_timer.fired(); }
    qint64 total() const { return m_timer.total(); }
    // Its progress for the statistics while it runs; empty otherwise.
    QString progressNote() const override;

    QList<MenuEntry> menuEntries(MenuHost host) override;
    void close() override { stop(); }

private:
    void beat();

    std::function<void()> m_send;
    FailureRule &m_failures;
    RepeatTimer m_timer;
};
