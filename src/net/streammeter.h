// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/probe.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace net {

// What one stream of probes did over a span: an interval, or the whole run.
// Only the first copy of a sequence counts for received, reordered, jitter
// and delay (RFC 4737).
struct StreamFigures
{
    std::uint64_t arrived = 0;      // probe datagrams, every copy
    std::uint64_t arrivedBytes = 0; // their UDP payload
    std::uint64_t received = 0;     // distinct sequences
    std::uint64_t duplicated = 0;   // further copies within the window
    std::uint64_t reordered = 0;    // first copies below the highest received before
    std::uint64_t tooOld = 0;       // copies older than the window
    std::uint64_t skipped = 0;      // sequences newly skipped over by the highest
    // One-way delay (arrival − send time) of the first copies, while there
    // were any.
    std::int64_t delayMinNs = std::numeric_limits<std::int64_t>::max();
    std::int64_t delayMaxNs = std::numeric_limits<std::int64_t>::min();
    double delaySumNs = 0;
    // RFC 3550 interarrival jitter as it stood at the span's end; none
    // without a first copy in the span.
    std::optional<double> jitterNs;

    bool hasDelay() const { return received > 0; }
    double delayMeanNs() const { return received > 0 ? delaySumNs / double(received) : 0; }
};

// One stream as a meter reports it.
struct StreamReport
{
    std::uint32_t stream = 0;
    bool other = false; // every stream past the tracked ones, as one
    StreamFigures interval;
    StreamFigures total;
    std::uint64_t lowest = 0; // sequences received, over the whole run
    std::uint64_t highest = 0;

    // highest − lowest + 1 (at most 2^64 − 1); 0 for the other streams.
    std::uint64_t expected() const;
    // expected − received: what never came, bar what came after the highest.
    std::uint64_t lost() const;
};

// Counts streams of probes as they arrive: per stream id, received,
// duplicated (within the last Window sequences below the highest, a bitmap),
// reordered, too old, skipped, jitter and one-way delay, per interval and in
// total. The first MostStreams stream ids are tracked; the datagrams of any
// other count together as one "other" stream, for their number, bytes and
// delay only. Memory stays below MostStreams windows of Window bits, whatever
// the headers say.
//
// No lock inside: meant for one thread at a time.
class StreamMeter
{
public:
    static constexpr std::size_t MostStreams = 32;
    static constexpr std::uint64_t Window = std::uint64_t(1) << 20;

    StreamMeter();
    ~StreamMeter();
    StreamMeter(StreamMeter &&) noexcept;
    StreamMeter &operator=(StreamMeter &&) noexcept;

    // A probe of length bytes that arrived at arrivalNs (nanoseconds of
    // CLOCK_REALTIME); whether it was the first copy of its sequence (every
    // datagram of the other streams is).
    bool count(const Probe &probe, std::uint64_t arrivalNs, std::size_t length);
    // Each stream seen so far, in the order they first came, the other
    // streams last; then starts the next interval.
    std::vector<StreamReport> takeInterval();
    // Forgets every stream.
    void clear();

private:
    struct Stream;
    Stream &streamOf(std::uint32_t id);

    std::vector<std::unique_ptr<Stream>> m_streams;
    std::unique_ptr<Stream> m_other;
    std::size_t m_lastFound = 0;
};

} // namespace net
