// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/roundtripsamples.h"

#include "core/roundtrips.h"

#include <QCoreApplication>

#include <array>

namespace {

// Offers percentiles of the latest round-trip interval as chart series, in milliseconds. sample()
// fills its values in the order of this array and series() names them in the same order, so both
// change together. An interval is given out once; until the next one ends, the values are empty.
constexpr std::array<double, 3> Percentiles{0.5, 0.9, 0.99};

} // namespace

RoundTripSamples::RoundTripSamples(const RoundTrips &roundTrips)
    : m_roundTrips(roundTrips)
{
}

QList<SampleSeries> RoundTripSamples::series() const
{
    return {{SampleQuantity::Milliseconds, QT_TRANSLATE_NOOP("Chart", "往返 p50")},
            {SampleQuantity::Milliseconds, QT_TRANSLATE_NOOP("Chart", "往返 p90")},
            {SampleQuantity::Milliseconds, QT_TRANSLATE_NOOP("Chart", "往返 p99")}};
}

QList<std::optional<double>> RoundTripSamples::sample(qint64 atMs)
{
    Q_UNUSED(atMs);
    QList<std::optional<double>> values(Percentiles.size());
    const RoundTripInterval &latest = m_roundTrips.latest();
    if (latest.endUs == m_lastEndUs)
        return values;
    // Noted before the count is looked at, so an interval without echoes also counts as given out.
    m_lastEndUs = latest.endUs;
    const net::RttHistogram &roundTrips = latest.report.interval.roundTrips;
    if (roundTrips.count() == 0)
        return values;
    for (std::size_t i = 0; i < Percentiles.size(); ++i)
        values[qsizetype(i)] = double(roundTrips.percentile(Percentiles[i])) / 1e6;
    return values;
}
