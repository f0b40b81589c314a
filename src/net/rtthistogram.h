// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace net {

// Round-trip times in a fixed log histogram, so that percentiles take the
// same memory however many there are: times below 128 ns are kept exactly,
// longer ones in buckets of 1/64 of their power of two (a percentile, told
// as its bucket's middle, is within 0.8% of the true one), up to 2^40 ns (about 18 minutes; longer ones
// count in the last bucket). The least and the greatest are exact.
class RttHistogram
{
public:
    void add(std::uint64_t ns);
    void add(const RttHistogram &other);
    void clear() { *this = RttHistogram(); }

    std::uint64_t count() const { return m_count; }
    std::uint64_t min() const { return m_min; }
    std::uint64_t max() const { return m_max; }
    // The time at or below which fraction (0 to 1) of them lie: the middle of
    // its bucket, kept within min() and max(); 0 while empty.
    std::uint64_t percentile(double fraction) const;

private:
    static constexpr int SubBits = 6;
    static constexpr std::size_t Sub = std::size_t(1) << SubBits;
    static constexpr int MostBits = 40;
    static constexpr std::size_t Buckets = (MostBits - SubBits + 1) * Sub;

    static std::size_t bucketOf(std::uint64_t ns);
    static std::uint64_t middleOf(std::size_t bucket);

    std::array<std::uint64_t, Buckets> m_buckets{};
    std::uint64_t m_count = 0;
    std::uint64_t m_min = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t m_max = 0;
};

} // namespace net
