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
    if (!on())
        return;
    const std::lock_guard lock(m_mutex);
    if (!m_on.load(std::memory_order_relaxed))
        return;
    std::uint64_t now = 0;
    for (const ReceivedDatagram &datagram : batch) {
        const std::optional<Probe> probe = readProbe(datagram.payload);
        if (!probe)
            continue;
        std::uint64_t arrival = nanoseconds(datagram.arrival);
        if (arrival == 0)
            arrival = now != 0 ? now : (now = realTimeNow());
        m_meter.count(*probe, arrival, datagram.wireLength);
    }
}

std::vector<StreamReport> Measurement::takeInterval()
{
    const std::lock_guard lock(m_mutex);
    return m_meter.takeInterval();
}

} // namespace net
