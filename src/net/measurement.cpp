// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/measurement.h"

#include <ctime>

namespace net {

namespace {

std::uint64_t nanoseconds(const timespec &time)
{
    return std::uint64_t(time.tv_sec) * 1'000'000'000u + std::uint64_t(time.tv_nsec);
}

std::uint64_t realTimeNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

} // namespace

void Measurement::setOn(bool on)
{
    const std::lock_guard lock(m_mutex);
    if (on && !m_on.load(std::memory_order_relaxed))
        m_meter.clear();
    m_on.store(on, std::memory_order_relaxed);
}

void Measurement::count(std::span<const ReceivedDatagram> batch)
{
    if (!on() && !m_matching.load(std::memory_order_relaxed))
        return;
    const std::lock_guard lock(m_mutex);
    std::uint64_t now = 0;
    for (const ReceivedDatagram &datagram : batch) {
        const std::optional<Probe> probe = readProbe(datagram.payload);
        if (!probe)
            continue;
        std::uint64_t arrival = nanoseconds(datagram.arrival);
        if (arrival == 0)
            arrival = now != 0 ? now : (now = realTimeNow());
        countProbe(*probe, arrival, datagram.wireLength);
    }
}

void Measurement::countProbe(const Probe &probe, std::uint64_t arrivalNs, std::size_t length)
{
    if (m_roundTrips && probe.stream == m_roundTrips->stream())
        m_roundTrips->count(probe, arrivalNs, length);
    else if (m_on.load(std::memory_order_relaxed))
        m_meter.count(probe, arrivalNs, length);
}

void Measurement::startRoundTrips(std::uint32_t stream)
{
    const std::lock_guard lock(m_mutex);
    m_roundTrips.emplace(stream);
    m_matching.store(true, std::memory_order_relaxed);
}

void Measurement::stopRoundTrips()
{
    const std::lock_guard lock(m_mutex);
    m_roundTrips.reset();
    m_matching.store(false, std::memory_order_relaxed);
}

std::optional<RttReport> Measurement::takeRoundTrips()
{
    const std::lock_guard lock(m_mutex);
    if (!m_roundTrips)
        return std::nullopt;
    return m_roundTrips->takeInterval();
}

std::vector<StreamReport> Measurement::takeInterval()
{
    const std::lock_guard lock(m_mutex);
    return m_meter.takeInterval();
}

} // namespace net
