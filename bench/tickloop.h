// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace bench {

constexpr int TickMs = 10;

// Runs the event loop, calling tick every TickMs with the milliseconds since
// it began and how much later than due that tick came, until tick returns
// false.
inline void runTicks(const std::function<bool(qint64 now, qint64 late)> &tick)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(TickMs);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.elapsed();
        const qint64 late = now - lastTick - TickMs;
        lastTick = now;
        if (!tick(now, late))
            loop.quit();
    });
    timer.start();
    loop.exec();
}

} // namespace bench
