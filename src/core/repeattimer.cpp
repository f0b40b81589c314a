// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/repeattimer.h"

#include <limits>

using namespace std::chrono_literals;

qint64 firstPointAfter(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds interval)
{
    if (elapsed < 0ns)
        return 0;
    // Whole intervals passed, plus one: at an interval of 1000 ms, 2500 ms gives point 3, and so
    // does exactly 3000 ms minus one nanosecond, while 3000 ms itself gives 4.
    return elapsed / interval + 1;
}

int millisecondsUntil(std::chrono::nanoseconds point, std::chrono::nanoseconds elapsed)
{
    const std::chrono::nanoseconds left = point - elapsed;
    if (left <= 0ns)
        return 0;
    // Rounded up, so 1.2 ms waits 2 ms; rounding down would wake the timer before the point.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return int(std::min<qint64>(milliseconds, std::numeric_limits<int>::max()));
}

RepeatTimer::RepeatTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RepeatTimer::onTimeout);
}

bool RepeatTimer::start(qint64 intervalMs, qint64 count)
{
    if (intervalMs < MinimumInterval || intervalMs > MaximumInterval || count < 0)
        return false;
    // Comes before the fields are reset, so handlers of the old run's finished() still read its
    // own fired() and total().
    stop();
    m_interval = std::chrono::milliseconds(intervalMs);
    m_total = count;
    m_fired = 0;
    m_nextPoint = 0;
    m_start = Clock::now();
    m_active = true;
    ++m_run;
    m_timer.start(0);
    return true;
}

void RepeatTimer::stop()
{
    if (m_active)
        finish();
}

int RepeatTimer::interval() const
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(m_interval).count());
}

void RepeatTimer::onTimeout()
{
    const Clock::time_point now = Clock::now();
    const std::chrono::nanoseconds point = m_nextPoint * m_interval;
    // The point is still ahead, so no beat is counted; the same point stays due.
    if (now - m_start < point) {
        // Woken early: wait out the rest.
        m_timer.start(millisecondsUntil(point, now - m_start));
        return;
    }
    if (m_held && m_held()) {
        m_timer.start(HoldRetry);
        return;
    }

    // Copied before the signal, since a handler may call stop() or start(), and both change m_run.
    // The beat is counted before handlers run, so fired() already includes it there.
    const quint64 run = m_run;
    emit beat(m_fired++);
    if (run != m_run)
        return; // the handler stopped or restarted the run
    if (m_total != 0 && m_fired >= m_total)
        finish();
    else
        armForNextPoint(Clock::now());
}

// Taken after the beat's work, so points the work outlasted are skipped.
void RepeatTimer::armForNextPoint(Clock::time_point now)
{
    // With an interval of 100 ms and work ending at 350 ms, the next point is 4, due in 50 ms.
    const std::chrono::nanoseconds elapsed = now - m_start;
    m_nextPoint = firstPointAfter(elapsed, m_interval);
    m_timer.start(millisecondsUntil(m_nextPoint * m_interval, elapsed));
}

void RepeatTimer::finish()
{
    // The run is fully ended before finished() goes out, so its handlers see an inactive timer and
    // may start a new run.
    m_timer.stop();
    m_active = false;
    ++m_run;
    emit finished();
}
