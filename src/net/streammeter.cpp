// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/streammeter.h"

#include <algorithm>
#include <cmath>

namespace net {

namespace {

constexpr std::uint64_t Most = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t WordBits = 64;

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > Most - b ? Most : a + b;
}

void addArrival(StreamFigures &figures, std::size_t length)
{
    ++figures.arrived;
    figures.arrivedBytes += length;
}

void addFirstCopy(StreamFigures &figures, std::int64_t delayNs)
{
    ++figures.received;
    figures.delayMinNs = std::min(figures.delayMinNs, delayNs);
    figures.delayMaxNs = std::max(figures.delayMaxNs, delayNs);
    figures.delaySumNs += double(delayNs);
}

} // namespace

std::uint64_t StreamReport::expected() const
{
    if (other || total.received == 0)
        return 0;
    return saturatingAdd(highest - lowest, 1);
}

std::uint64_t StreamReport::lost() const
{
    return other ? 0 : expected() - std::min(expected(), total.received);
}

struct StreamMeter::Stream
{
    explicit Stream(std::uint32_t streamId, bool isOther)
        : id(streamId)
        , other(isOther)
    {
    }

    bool count(std::uint64_t sequence, std::uint64_t arrivalNs, std::uint64_t sendNs,
               std::size_t length);
    void countFirst(std::uint64_t sequence);
    void advanceTo(std::uint64_t sequence);
    bool seenBefore(std::uint64_t sequence) const;
    void mark(std::uint64_t sequence);
    template <typename Change>
    void both(Change change)
    {
        change(interval);
        change(total);
    }

    std::uint32_t id;
    bool other;
    bool started = false;
    std::uint64_t lowest = 0;
    std::uint64_t highest = 0;
    std::vector<std::uint64_t> seen; // one bit per sequence, at sequence % Window
    bool hasTransit = false;
    std::int64_t lastTransitNs = 0;
    double jitterNs = 0;
    StreamFigures interval;
    StreamFigures total;
};

bool StreamMeter::Stream::count(std::uint64_t sequence, std::uint64_t arrivalNs,
                                std::uint64_t sendNs, std::size_t length)
{
    both([&](StreamFigures &f) { addArrival(f, length); });
    // Wraps rather than overflows, whatever the send time says.
    const auto transitNs = static_cast<std::int64_t>(arrivalNs - sendNs);
    if (other) {
        both([&](StreamFigures &f) { addFirstCopy(f, transitNs); });
        return true;
    }
    if (started && sequence <= highest) {
        const std::uint64_t age = highest - sequence;
        if (age >= Window) {
            both([](StreamFigures &f) { ++f.tooOld; });
            return false;
        }
        if (seenBefore(sequence)) {
            both([](StreamFigures &f) { ++f.duplicated; });
            return false;
        }
        both([](StreamFigures &f) { ++f.reordered; });
        lowest = std::min(lowest, sequence);
        mark(sequence);
    } else {
        countFirst(sequence);
    }
    if (hasTransit) {
        const auto d = static_cast<std::int64_t>(std::uint64_t(transitNs) - lastTransitNs);
        jitterNs += (std::fabs(double(d)) - jitterNs) / 16;
    }
    hasTransit = true;
    lastTransitNs = transitNs;
    both([&](StreamFigures &f) {
        addFirstCopy(f, transitNs);
        f.jitterNs = jitterNs;
    });
    return true;
}

// A sequence above every one received so far (or the stream's first).
void StreamMeter::Stream::countFirst(std::uint64_t sequence)
{
    if (!started) {
        started = true;
        lowest = highest = sequence;
        seen.assign(Window / WordBits, 0);
    } else {
        const std::uint64_t skipped = sequence - highest - 1;
        both([&](StreamFigures &f) { f.skipped = saturatingAdd(f.skipped, skipped); });
        advanceTo(sequence);
    }
    mark(sequence);
}

// Frees the places of the sequences that leave the window as the highest
// moves up to sequence.
void StreamMeter::Stream::advanceTo(std::uint64_t sequence)
{
    if (sequence - highest >= Window) {
        std::fill(seen.begin(), seen.end(), 0);
    } else {
        for (std::uint64_t next = highest + 1; next != sequence + 1;) {
            const std::size_t place = next % Window;
            if (place % WordBits == 0 && sequence - next + 1 >= WordBits) {
                seen[place / WordBits] = 0;
                next += WordBits;
            } else {
                seen[place / WordBits] &= ~(std::uint64_t(1) << (place % WordBits));
                ++next;
            }
        }
    }
    highest = sequence;
}

bool StreamMeter::Stream::seenBefore(std::uint64_t sequence) const
{
    const std::size_t place = sequence % Window;
    return (seen[place / WordBits] >> (place % WordBits)) & 1;
}

void StreamMeter::Stream::mark(std::uint64_t sequence)
{
    const std::size_t place = sequence % Window;
    seen[place / WordBits] |= std::uint64_t(1) << (place % WordBits);
}

StreamMeter::StreamMeter() = default;
StreamMeter::~StreamMeter() = default;
StreamMeter::StreamMeter(StreamMeter &&) noexcept = default;
StreamMeter &StreamMeter::operator=(StreamMeter &&) noexcept = default;

bool StreamMeter::count(const Probe &probe, std::uint64_t arrivalNs, std::size_t length)
{
    return streamOf(probe.stream).count(probe.sequence, arrivalNs, probe.sendTimeNs, length);
}

StreamMeter::Stream &StreamMeter::streamOf(std::uint32_t id)
{
    if (m_lastFound < m_streams.size() && m_streams[m_lastFound]->id == id)
        return *m_streams[m_lastFound];
    for (std::size_t i = 0; i < m_streams.size(); ++i) {
        if (m_streams[i]->id == id) {
            m_lastFound = i;
            return *m_streams[i];
        }
    }
    if (m_streams.size() < MostStreams) {
        m_streams.push_back(std::make_unique<Stream>(id, false));
        m_lastFound = m_streams.size() - 1;
        return *m_streams.back();
    }
    if (!m_other)
        m_other = std::make_unique<Stream>(0, true);
    return *m_other;
}

std::vector<StreamReport> StreamMeter::takeInterval()
{
    std::vector<StreamReport> reports;
    reports.reserve(m_streams.size() + 1);
    const auto take = [&reports](Stream &stream) {
        reports.push_back({stream.id, stream.other, stream.interval, stream.total, stream.lowest,
                           stream.highest});
        stream.interval = {};
    };
    for (const std::unique_ptr<Stream> &stream : m_streams)
        take(*stream);
    if (m_other)
        take(*m_other);
    return reports;
}

void StreamMeter::clear()
{
    m_streams.clear();
    m_other.reset();
    m_lastFound = 0;
}

} // namespace net
