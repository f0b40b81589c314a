// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/rttmeter.h"

namespace net {

RttMeter::RttMeter(std::uint32_t stream)
    : m_stream(stream)
{
}

void RttMeter::count(const Probe &echo, std::uint64_t arrivalNs, std::size_t length)
{
    if (!m_echoes.count(echo, arrivalNs, length))
        return;
    // An echo stamped after it came back is a forgery: it counts as no time.
    const std::uint64_t roundTrip = arrivalNs > echo.sendTimeNs ? arrivalNs - echo.sendTimeNs : 0;
    m_interval.add(roundTrip);
    m_total.add(roundTrip);
}

RttReport RttMeter::takeInterval()
{
    RttReport report;
    const std::vector<StreamReport> echoes = m_echoes.takeInterval();
    if (!echoes.empty()) {
        report.interval.echoes = echoes.front().interval;
        report.total.echoes = echoes.front().total;
    }
    report.interval.roundTrips = m_interval;
    report.total.roundTrips = m_total;
    m_interval.clear();
    return report;
}

} // namespace net
