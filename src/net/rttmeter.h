// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/rtthistogram.h"
#include "net/streammeter.h"

#include <cstdint>

namespace net {

// The echoes of this run's probes over a span. A probe comes back unchanged,
// so its send time is this host's own, and an echo's one-way delay is its
// round trip.
struct RttFigures
{
    StreamFigures echoes;
    RttHistogram roundTrips; // of the first echo of each sequence
};

struct RttReport
{
    RttFigures interval;
    RttFigures total;
};

// Matches echoes with this run's probes by their stream id: the others are
// not its own and are left to the caller. Received, duplicated and
// reordered echoes count as a stream's probes do (StreamMeter); what never
// came back is for the sender to tell, who knows how many it sent.
//
// No lock inside: meant for one thread at a time.
class RttMeter
{
public:
    explicit RttMeter(std::uint32_t stream);

    std::uint32_t stream() const { return m_stream; }
    // An echo of one of this run's probes (stream() is its id).
    void count(const Probe &echo, std::uint64_t arrivalNs, std::size_t length);
    // The echoes since the last call and since the start; starts the next
    // interval.
    RttReport takeInterval();

private:
    std::uint32_t m_stream;
    StreamMeter m_echoes;
    RttHistogram m_interval;
    RttHistogram m_total;
};

} // namespace net
