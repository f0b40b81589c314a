// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/counterrates.h"

#include <QtGlobal>

namespace {

// The counts the chart draws, in the order of series().
constexpr std::uint64_t net::EndpointCounters::*Drawn[] = {
    &net::EndpointCounters::received,     &net::EndpointCounters::sent,
    &net::EndpointCounters::droppedQueue, &net::EndpointCounters::receivedBytes,
    &net::EndpointCounters::sentBytes,
};

} // namespace

double ratePerSecond(std::uint64_t then, std::uint64_t now, qint64 ms)
{
    const std::uint64_t counted = now >= then ? now - then : now;
    return double(counted) * 1000.0 / double(ms);
}

CounterRates::CounterRates(std::function<net::EndpointCounters()> counters)
    : m_counters(std::move(counters))
{
}

QList<SampleSeries> CounterRates::series() const
{
    return {{SampleQuantity::DatagramsPerSecond, QT_TRANSLATE_NOOP("Chart", "接收")},
            {SampleQuantity::DatagramsPerSecond, QT_TRANSLATE_NOOP("Chart", "发送")},
            {SampleQuantity::DatagramsPerSecond, QT_TRANSLATE_NOOP("Chart", "队列满丢弃")},
            {SampleQuantity::BytesPerSecond, QT_TRANSLATE_NOOP("Chart", "接收")},
            {SampleQuantity::BytesPerSecond, QT_TRANSLATE_NOOP("Chart", "发送")}};
}

QList<std::optional<double>> CounterRates::sample(qint64 atMs)
{
    const net::EndpointCounters now = m_counters();
    QList<std::optional<double>> values(std::size(Drawn));
    if (m_last && atMs > m_last->first) {
        for (std::size_t i = 0; i < std::size(Drawn); ++i)
            values[qsizetype(i)] =
                ratePerSecond(m_last->second.*Drawn[i], now.*Drawn[i], atMs - m_last->first);
    }
    if (!m_last || atMs > m_last->first)
        m_last = {atMs, now};
    return values;
}
