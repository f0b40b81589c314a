// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/samplesource.h"

class RoundTrips;

// The round trips' latest interval, for the chart: its median, 90th and
// 99th percentile in milliseconds. A point for each interval with echoes
// once it has ended; none while no round trips run or no new interval
// ended since the last sample.
class RoundTripSamples : public SampleSource
{
public:
    explicit RoundTripSamples(const RoundTrips &roundTrips);

    QList<SampleSeries> series() const override;
    QList<std::optional<double>> sample(qint64 atMs) override;

private:
    const RoundTrips &m_roundTrips;
    qint64 m_lastEndUs = 0;
};
