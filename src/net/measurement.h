// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/receiveddatagram.h"
#include "net/rttmeter.h"
#include "net/streammeter.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace net {

// The endpoint's measuring of the probes it receives, shared by two threads:
// the listener counts each batch it takes, before it hands the batch over,
// so that nothing the main thread does can change the figures or hold the
// reading; the main thread switches it and takes the intervals. Safe to call
// from either thread.
class Measurement
{
public:
    // Main thread. Switching it on starts every stream afresh.
    void setOn(bool on);
    bool on() const { return m_on.load(std::memory_order_relaxed); }
    // Listener thread: counts the probes among batch; a datagram without an
    // arrival time counts as arriving now.
    void count(std::span<const ReceivedDatagram> batch);
    // Main thread: see StreamMeter::takeInterval.
    std::vector<StreamReport> takeInterval();

    // Main thread: matches the echoes of this run's probes of stream from
    // now on (see RttMeter), whether measuring is on or not; they are not
    // measured as a stream of their own. Starting again starts afresh.
    void startRoundTrips(std::uint32_t stream);
    void stopRoundTrips();
    // Main thread: see RttMeter::takeInterval; none unless started.
    std::optional<RttReport> takeRoundTrips();

private:
    void countProbe(const Probe &probe, std::uint64_t arrivalNs, std::size_t length);

    std::atomic<bool> m_on{false};
    std::atomic<bool> m_matching{false}; // round trips are matched
    std::mutex m_mutex;
    StreamMeter m_meter;                  // guarded by m_mutex
    std::optional<RttMeter> m_roundTrips; // guarded by m_mutex
};

} // namespace net
