// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/rtthistogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace net {

// Counts round-trip times in a fixed array of buckets and answers percentiles from the counts,
// without storing the times. add() picks the bucket with bucketOf; percentile() walks the counts
// up to the wanted rank and turns that bucket into a time with middleOf. The least and greatest
// times are kept beside the buckets and bound the answer.
std::size_t RttHistogram::bucketOf(std::uint64_t ns)
{
    if (ns < 2 * Sub)
        return std::size_t(ns);
    const int top = std::min(int(std::bit_width(ns)) - 1, MostBits);
    if (top == MostBits)
        return Buckets - 1;
    const std::size_t sub = std::size_t(ns >> (top - SubBits)) & (Sub - 1);
    return std::size_t(top - SubBits) * Sub + sub;
}

std::uint64_t RttHistogram::middleOf(std::size_t bucket)
{
    if (bucket < 2 * Sub)
        return bucket;
    const int top = int(bucket / Sub) + SubBits;
    const int shift = top - SubBits;
    const std::uint64_t low = (Sub + bucket % Sub) << shift;
    return low + ((std::uint64_t(1) << shift) >> 1);
}

void RttHistogram::add(std::uint64_t ns)
{
    ++m_buckets[bucketOf(ns)];
    ++m_count;
    m_min = std::min(m_min, ns);
    m_max = std::max(m_max, ns);
}

void RttHistogram::add(const RttHistogram &other)
{
    for (std::size_t i = 0; i < Buckets; ++i)
        m_buckets[i] += other.m_buckets[i];
    m_count += other.m_count;
    m_min = std::min(m_min, other.m_min);
    m_max = std::max(m_max, other.m_max);
}

std::uint64_t RttHistogram::percentile(double fraction) const
{
    if (m_count == 0)
        return 0;
    // Rounded up and at least 1: of 10 times, 0.5 asks for the 5th, 0.91 for the 10th and 0 for
    // the 1st.
    const auto rank = std::max<std::uint64_t>(
        1, std::uint64_t(std::ceil(std::clamp(fraction, 0.0, 1.0) * double(m_count))));
    if (rank >= m_count)
        return m_max;
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < Buckets; ++i) {
        seen += m_buckets[i];
        // A bucket's middle can lie outside the times added: two times of 400 ns share a bucket
        // whose middle is 402, and the clamp gives 400.
        if (seen >= rank)
            return std::clamp(middleOf(i), m_min, m_max);
    }
    return m_max;
}

} // namespace net
