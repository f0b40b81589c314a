// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/samplesource.h"

class Measure;

// What 测量 found in its latest interval, for the chart: the sequences lost
// over every stream, and the one-way delay (least, mean, most) and jitter of
// the first copies. A point for each interval once it has ended; none while
// measuring is off or no new interval ended since the last sample.
class MeasureSamples : public SampleSource
{
public:
    explicit MeasureSamples(const Measure &measure);

    QList<SampleSeries> series() const override;
    QList<std::optional<double>> sample(qint64 atMs) override;

private:
    const Measure &m_measure;
    qint64 m_lastEndUs = 0;
};
