// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/receiveddatagram.h"
#include "net/streammeter.h"

#include <atomic>
#include <mutex>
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

private:
    std::atomic<bool> m_on{false};
    std::mutex m_mutex;
    StreamMeter m_meter; // guarded by m_mutex
};

} // namespace net
