// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace net {

// A datagram of a load that numbers and stamps itself, so that a receiver
// can tell what is missing, late, doubled or delayed. The header, all
// integers big-endian:
//
//   offset  size  field
//        0     4  magic "TMSL"
//        4     1  version, 1
//        5     1  flags, 0 (readers ignore them)
//        6     2  header length, 32 (readers accept 32 or more)
//        8     4  stream id, random for each run of a load
//       12     8  sequence number, from 0
//       20     8  send time, nanoseconds of CLOCK_REALTIME
//       28     4  reserved, 0
//
// The rest of the datagram repeats the byte pattern 00 01 02 ... FF, each
// byte being its offset from the start of the datagram modulo 256.
struct Probe
{
    static constexpr std::size_t HeaderLength = 32;
    static constexpr std::uint8_t Version = 1;

    std::uint32_t stream = 0;
    std::uint64_t sequence = 0;
    std::uint64_t sendTimeNs = 0;
};

// Writes probe's header over the first HeaderLength bytes of datagram and the
// pattern over the rest. datagram must hold at least HeaderLength bytes.
void writeProbe(std::span<char> datagram, const Probe &probe);
// Sets the send time of a datagram writeProbe wrote.
void stampProbe(std::span<char> datagram, std::uint64_t sendTimeNs);
// Sets the sequence number of a datagram writeProbe wrote.
void numberProbe(std::span<char> datagram, std::uint64_t sequence);
// The probe datagram carries: none when it is shorter than HeaderLength,
// lacks the magic, has another version, or its header length is below
// HeaderLength or past the end of the datagram.
std::optional<Probe> readProbe(std::string_view datagram);

} // namespace net
