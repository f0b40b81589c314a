// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/samplesource.h"

#include "net/endpointcounters.h"

#include <functional>

// The endpoint's rates in and out, in datagrams and bytes a second, and of
// the datagrams the system dropped because the socket's queue was full, over
// the time between two samples of its counters.
class CounterRates : public SampleSource
{
public:
    explicit CounterRates(std::function<net::EndpointCounters()> counters);

    QList<SampleSeries> series() const override;
    // The first sample, and one taken no later than the one before it, has
    // no rates.
    QList<std::optional<double>> sample(qint64 atMs) override;

private:
    std::function<net::EndpointCounters()> m_counters;
    std::optional<std::pair<qint64, net::EndpointCounters>> m_last;
};

// The rate of a count that went from then to now over ms milliseconds. A
// count that went down was reset in between: what it counted since is the
// least that happened.
double ratePerSecond(std::uint64_t then, std::uint64_t now, qint64 ms);
