// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// A repeat's schedule points lie at 0, interval, 2 * interval... after its
// start. The first point strictly after elapsed.
qint64 firstPointAfter(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds interval);
// The whole milliseconds a timer started at elapsed must wait so that it does
// not end before point; 0 when point has come.
int millisecondsUntil(std::chrono::nanoseconds point, std::chrono::nanoseconds elapsed);

// Emits beat() on a fixed schedule measured from start(): beats do not drift
// however long each beat's work takes. A late beat fires at once; schedule
// points that pass entirely while the event loop is busy are skipped, never
// made up for in a burst. Destroying the timer ends a run without finished().
class RepeatTimer : public QObject
{
    Q_OBJECT

public:
    static constexpr int MinimumInterval = 1;       // ms
    static constexpr int MaximumInterval = 3600000; // ms, one hour

    explicit RepeatTimer(QObject *parent = nullptr);

    // Starts a run of count beats (0: until stopped), one per intervalMs. The
    // first beat comes from the event loop as soon as it runs. A run still
    // going is stopped first, with its finished(). Returns false, changing
    // nothing, when intervalMs lies outside MinimumInterval..MaximumInterval
    // or count is negative.
    bool start(qint64 intervalMs, qint64 count);
    // Ends the run at once; finished() follows before stop() returns. Safe in
    // a beat() handler. Does nothing when no run is going.
    void stop();

    bool isActive() const { return m_active; }
    // Beats fired in the current (or last) run.
    qint64 fired() const { return m_fired; }
    // Beats the current (or last) run was started for; 0: until stopped.
    qint64 total() const { return m_total; }
    int interval() const;
    // While held() is true, a due beat waits (checked every HoldRetry ms)
    // and then comes late; points that pass meanwhile are skipped.
    static constexpr int HoldRetry = 10; // ms
    void setHold(std::function<bool()> held) { m_held = std::move(held); }

signals:
    // index counts the beats of this run from 0.
    void beat(qint64 index);
    // Once per run: after its last beat, or from stop().
    void finished();

private:
    using Clock = std::chrono::steady_clock;

    void onTimeout();
    void armForNextPoint(Clock::time_point now);
    void finish();

    QTimer m_timer;
    std::function<bool()> m_held;
    Clock::time_point m_start;
    std::chrono::nanoseconds m_interval{};
    qint64 m_nextPoint = 0;
    qint64 m_fired = 0;
    qint64 m_total = 0;
    // Changes with every start and stop, so a beat can tell that its handler
    // ended or replaced the run.
    quint64 m_run = 0;
    bool m_active = false;
};
