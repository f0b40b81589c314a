// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/probe.h"

#include <cassert>
#include <cstring>

namespace net {

namespace {

// Turns a Probe into the bytes of a datagram and back, at fixed offsets and big-endian whatever
// the host's own order. writeProbe lays down a whole datagram; stampProbe and numberProbe then
// overwrite eight bytes each, so one buffer can serve many sends without its pattern being written
// again. readProbe checks the size, magic, version and header length before it reads a field.
constexpr char Magic[4] = {'T', 'M', 'S', 'L'};
constexpr std::size_t VersionAt = 4;
constexpr std::size_t FlagsAt = 5;
constexpr std::size_t HeaderLengthAt = 6;
constexpr std::size_t StreamAt = 8;
constexpr std::size_t SequenceAt = 12;
constexpr std::size_t SendTimeAt = 20;
constexpr std::size_t ReservedAt = 28;

void putBigEndian(char *to, std::uint64_t value, std::size_t bytes)
{
    // Runs from the last byte to the first because the lowest eight bits come off first: 0x0120 in
    // two bytes puts 20 at to[1], then 01 at to[0]. The test comes before the decrement, so the
    // unsigned index ends at 0 without wrapping.
    for (std::size_t i = bytes; i-- > 0; value >>= 8)
        to[i] = static_cast<char>(value & 0xFF);
}

std::uint64_t bigEndian(const char *from, std::size_t bytes)
{
    std::uint64_t value = 0;
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
    // sign-extended and set all the higher bits of value.
    for (std::size_t i = 0; i < bytes; ++i)
        value = (value << 8) | static_cast<unsigned char>(from[i]);
    return value;
}

} // namespace

void writeProbe(std::span<char> datagram, const Probe &probe)
{
    assert(datagram.size() >= Probe::HeaderLength);
    char *const header = datagram.data();
    std::memcpy(header, Magic, sizeof Magic);
    header[VersionAt] = static_cast<char>(Probe::Version);
    header[FlagsAt] = 0;
    putBigEndian(header + HeaderLengthAt, Probe::HeaderLength, 2);
    putBigEndian(header + StreamAt, probe.stream, 4);
    putBigEndian(header + SequenceAt, probe.sequence, 8);
    putBigEndian(header + SendTimeAt, probe.sendTimeNs, 8);
    putBigEndian(header + ReservedAt, 0, 4);
    for (std::size_t i = Probe::HeaderLength; i < datagram.size(); ++i)
        datagram[i] = static_cast<char>(i & 0xFF);
}

void stampProbe(std::span<char> datagram, std::uint64_t sendTimeNs)
{
    assert(datagram.size() >= Probe::HeaderLength);
    putBigEndian(datagram.data() + SendTimeAt, sendTimeNs, 8);
}

void numberProbe(std::span<char> datagram, std::uint64_t sequence)
{
    assert(datagram.size() >= Probe::HeaderLength);
    putBigEndian(datagram.data() + SequenceAt, sequence, 8);
}

std::optional<Probe> readProbe(std::string_view datagram)
{
    // The size test must stay first: the tests after it read bytes that a shorter datagram does
    // not have.
    if (datagram.size() < Probe::HeaderLength
        || std::memcmp(datagram.data(), Magic, sizeof Magic) != 0
        || static_cast<unsigned char>(datagram[VersionAt]) != Probe::Version)
        return std::nullopt;
    const std::uint64_t headerLength = bigEndian(datagram.data() + HeaderLengthAt, 2);
    if (headerLength < Probe::HeaderLength || headerLength > datagram.size())
        return std::nullopt;
    return Probe{static_cast<std::uint32_t>(bigEndian(datagram.data() + StreamAt, 4)),
                 bigEndian(datagram.data() + SequenceAt, 8),
                 bigEndian(datagram.data() + SendTimeAt, 8)};
}

} // namespace net
