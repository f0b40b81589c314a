// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/measure.h"

#include "core/measurereport.h"
#include "core/udpendpoint.h"

#include <algorithm>
#include <cmath>

// Switches measuring on and off and cuts it into intervals. The timer doubles as the on/off state,
// since on() asks whether it runs. At each timeout endInterval() takes the figures from the
// endpoint, stores them in m_latest and emits them. progressNote() reads m_latest too, so it tells
// of the last finished interval, not the one under way.
Measure::Measure(UdpEndpoint &endpoint, QObject *parent)
    : QObject(parent)
    , m_endpoint(endpoint)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(DefaultReportEveryMs);
    connect(&m_timer, &QTimer::timeout, this, &Measure::endInterval);
}

void Measure::setOn(bool on)
{
    if (on == this->on())
        return;
    if (!on) {
        // The partial interval is taken while the endpoint still measures and the timer still
        // runs; after the two calls below it could not be reported as part of this run.
        endInterval();
        m_timer.stop();
        m_endpoint.setMeasuring(false);
        return;
    }
    m_endpoint.setMeasuring(true);
    m_startedUs = epochMicroseconds();
    // An interval of no length: endInterval() takes its end as the next start, and the streams of
    // an earlier run leave the note.
    m_latest = {m_startedUs, m_startedUs, {}};
    m_timer.start();
}

void Measure::endInterval()
{
    // Each interval starts where the last one ended, so no time falls between them.
    m_latest.startUs = m_latest.endUs;
    m_latest.endUs = epochMicroseconds();
    m_latest.streams = m_endpoint.takeMeasureInterval();
    emit intervalEnded(m_latest);
}

QList<MenuEntry> Measure::menuEntries(MenuHost host)
{
    if (host != MenuHost::ReceiveLog)
        return {};
    return {MenuEntry::toggle(tr("测量"), on(), [this](bool on) { setOn(on); })};
}

namespace {

// "0.4µs", "12µs", "1.2ms", "2.35s": short enough for the strip.
QString shortDuration(std::optional<double> ns)
{
    if (!ns)
        return QStringLiteral("-");
    const double us = *ns / 1000;
    // The size without its sign picks the unit, so negative values read alike: -1500 ns gives
    // "-1.5µs".
    if (std::abs(us) < 10)
        return QString::number(us, 'f', 1) + QStringLiteral("µs");
    if (std::abs(us) < 1000)
        return QString::number(us, 'f', 0) + QStringLiteral("µs");
    if (std::abs(us) < 1e6)
        return QString::number(us / 1000, 'f', 1) + QStringLiteral("ms");
    return QString::number(us / 1e6, 'f', 2) + QStringLiteral("s");
}

} // namespace

// The stream that brought the most in the latest interval, and how many
// others there are.
QString Measure::progressNote() const
{
    if (!on())
        return {};
    const std::vector<net::StreamReport> &streams = m_latest.streams;
    if (streams.empty())
        return tr("测量中, 尚无探测包");
    // The list is not empty here, so the result can be dereferenced; on a tie the first stream
    // wins.
    const auto busiest = std::max_element(
        streams.begin(), streams.end(), [](const net::StreamReport &a, const net::StreamReport &b) {
            return a.interval.arrived < b.interval.arrived;
        });
    const net::StreamFigures &now = busiest->interval;
    QString note =
        tr("%1: 收 %2 丢 %3").arg(streamName(*busiest)).arg(now.received).arg(now.skipped);
    if (now.duplicated > 0)
        note += tr(" 重复 %1").arg(now.duplicated);
    if (now.reordered > 0)
        note += tr(" 乱序 %1").arg(now.reordered);
    // Jitter and delay are the interval's; the counts after the comma run since measuring began.
    note += tr(" 抖动 %1 时延 %2, 共收 %3 丢 %4")
                .arg(shortDuration(now.jitterNs), shortDuration(meanDelayNs(now)))
                .arg(busiest->total.received)
                .arg(busiest->lost());
    if (streams.size() > 1)
        note += tr(" (另 %1 流)").arg(streams.size() - 1);
    return note;
}
