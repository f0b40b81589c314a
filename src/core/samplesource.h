// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

// What a series of samples measures: the chart draws the series of one
// quantity against one axis.
enum class SampleQuantity {
    DatagramsPerSecond,
    BytesPerSecond,
    LostPerInterval,
    Microseconds,
    Milliseconds
};

// One series a sample source gives: what it measures, and its name, which
// QT_TRANSLATE_NOOP marks in context "Chart" and the chart translates.
struct SampleSeries
{
    SampleQuantity quantity;
    const char *name;
};

// Something the chart samples once a second: a fixed list of series, and
// for each sample one value a series (none where there is nothing to tell,
// as a delay while no probe arrived). Sampling runs on the window's thread
// and reads only what the program keeps anyway (counters, snapshots), so
// that nothing on the reading path knows whether a chart is open.
class SampleSource
{
public:
    virtual ~SampleSource() = default;

    virtual QList<SampleSeries> series() const = 0;
    // The values at atMs on a steady clock, one for each of series().
    virtual QList<std::optional<double>> sample(qint64 atMs) = 0;
};
