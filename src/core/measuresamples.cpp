// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/measuresamples.h"

#include "core/measure.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Turns the newest measurement interval into one chart point of five values. sample() compares the
// interval's end time with the one it last used, so an interval yields a point once, and
// delaysOf() merges the figures of its streams. The order is shared by position: series(), the
// list sample() returns and this count must change together.
constexpr int SeriesCount = 5;

struct IntervalDelays
{
    double lost = 0;
    // These stay empty when no stream had a delay, so the chart gets no value rather than a false
    // zero.
    std::optional<double> leastUs, meanUs, mostUs, jitterUs;
};

IntervalDelays delaysOf(const MeasureInterval &interval)
{
    IntervalDelays found;
    // Sums and counts are gathered apart so that the mean is weighted by datagrams: 3 with a sum
    // of 6000 ns and 1 with 10000 ns give 4 µs, not the 6 µs of averaging 2 and 10.
    double sumNs = 0;
    std::uint64_t received = 0, busiest = 0;
    for (const net::StreamReport &stream : interval.streams) {
        const net::StreamFigures &figures = stream.interval;
        found.lost += double(figures.skipped);
        // A stream without delays has already added its loss above; it only stays out of the delay
        // and jitter values.
        if (!figures.hasDelay())
            continue;
        const double leastUs = double(figures.delayMinNs) / 1000;
        const double mostUs = double(figures.delayMaxNs) / 1000;
        found.leastUs = found.leastUs ? std::min(*found.leastUs, leastUs) : leastUs;
        found.mostUs = found.mostUs ? std::max(*found.mostUs, mostUs) : mostUs;
        sumNs += figures.delaySumNs;
        received += figures.received;
        // Jitter is a stream's own: the busiest stream's is drawn.
        if (figures.jitterNs && figures.received > busiest) {
            // The comparison is strict, so of two equally busy streams the earlier one keeps its
            // jitter.
            busiest = figures.received;
            found.jitterUs = *figures.jitterNs / 1000;
        }
    }
    if (received > 0)
        found.meanUs = sumNs / double(received) / 1000;
    return found;
}

} // namespace

MeasureSamples::MeasureSamples(const Measure &measure)
    : m_measure(measure)
{
}

QList<SampleSeries> MeasureSamples::series() const
{
    return {{SampleQuantity::LostPerInterval, QT_TRANSLATE_NOOP("Chart", "丢失")},
            {SampleQuantity::Microseconds, QT_TRANSLATE_NOOP("Chart", "最小时延")},
            {SampleQuantity::Microseconds, QT_TRANSLATE_NOOP("Chart", "平均时延")},
            {SampleQuantity::Microseconds, QT_TRANSLATE_NOOP("Chart", "最大时延")},
            {SampleQuantity::Microseconds, QT_TRANSLATE_NOOP("Chart", "抖动")}};
}

QList<std::optional<double>> MeasureSamples::sample(qint64 atMs)
{
    Q_UNUSED(atMs);
    const MeasureInterval &latest = m_measure.latest();
    // Gives five empty values, not an empty list, to match series(). As m_lastEndUs starts at 0,
    // an interval whose end is still 0 counts as already taken.
    if (!m_measure.on() || latest.endUs == m_lastEndUs)
        return QList<std::optional<double>>(SeriesCount);
    m_lastEndUs = latest.endUs;
    const IntervalDelays found = delaysOf(latest);
    return {found.lost, found.leastUs, found.meanUs, found.mostUs, found.jitterUs};
}
