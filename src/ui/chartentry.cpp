// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/chartentry.h"

#include "core/counterrates.h"
#include "core/featureset.h"
#include "core/measuresamples.h"
#include "core/roundtripsamples.h"
#include "ui/chartwindow.h"

namespace {

// What the chart draws: every source of samples the program has.
std::vector<std::unique_ptr<SampleSource>> chartSources(FeatureSet &features)
{
    // ChartWindow adds a panel when it first meets a quantity, so this order sets the order of the
    // panels. The sources refer to features, which must outlive the chart.
    std::vector<std::unique_ptr<SampleSource>> sources;
    sources.push_back(
        std::make_unique<CounterRates>([&features] { return features.endpoint.counters(); }));
    sources.push_back(std::make_unique<MeasureSamples>(features.measure));
    sources.push_back(std::make_unique<RoundTripSamples>(features.roundTrips));
    return sources;
}

} // namespace

ChartEntry::ChartEntry(FeatureSet &features, QWidget *window)
    : QObject(window)
    , m_features(features)
    , m_window(window)
{
}

void ChartEntry::open()
{
    // The pointer turns null once a closed chart has been deleted, so opening again makes a new
    // one with no earlier samples.
    if (!m_chart)
        m_chart = new ChartWindow(chartSources(m_features), m_window);
    m_chart->show();
    m_chart->raise();
    m_chart->activateWindow();
}

QList<MenuEntry> ChartEntry::menuEntries(MenuHost host)
{
    if (host != MenuHost::ReceiveLog)
        return {};
    return {MenuEntry::action(tr("图表…"), [this] { open(); })};
}

void ChartEntry::close()
{
    if (m_chart)
        m_chart->close();
}
