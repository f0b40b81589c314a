// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/checksum.h"

#include <boost/crc.hpp>

#include <functional>
#include <numeric>
#include <utility>

namespace {

using Crc16Modbus = boost::crc_optimal<16, 0x8005, 0xFFFF, 0, true, true>;
using Crc16CcittFalse = boost::crc_optimal<16, 0x1021, 0xFFFF, 0, false, false>;

const std::pair<Checksum, QStringView> ChecksumNames[] = {
    {Checksum::Sum8, u"sum8"},
    {Checksum::Xor8, u"xor8"},
    {Checksum::Crc16Modbus, u"crc16-modbus"},
    {Checksum::Crc16CcittFalse, u"crc16-ccitt-false"},
    {Checksum::Crc32, u"crc32"},
};

template <typename Crc>
std::uint32_t crcOf(QByteArrayView bytes)
{
    Crc crc;
    crc.process_bytes(bytes.data(), std::size_t(bytes.size()));
    return crc.checksum();
}

} // namespace

std::optional<Checksum> checksumNamed(QStringView name)
{
    for (const auto &[checksum, each] : ChecksumNames)
        if (each == name)
            return checksum;
    return std::nullopt;
}

int checksumWidth(Checksum checksum)
{
    switch (checksum) {
    case Checksum::Sum8:
    case Checksum::Xor8: return 1;
    case Checksum::Crc16Modbus:
    case Checksum::Crc16CcittFalse: return 2;
    case Checksum::Crc32: return 4;
    }
    return 0;
}

bool checksumLittleEndian(Checksum checksum)
{
    return checksum == Checksum::Crc16Modbus;
}

std::uint32_t checksumOf(Checksum checksum, QByteArrayView bytes)
{
    const auto *begin = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const auto *end = begin + bytes.size();
    switch (checksum) {
    case Checksum::Sum8: return std::accumulate(begin, end, 0u) & 0xFF;
    case Checksum::Xor8: return std::accumulate(begin, end, 0u, std::bit_xor<>());
    case Checksum::Crc16Modbus: return crcOf<Crc16Modbus>(bytes);
    case Checksum::Crc16CcittFalse: return crcOf<Crc16CcittFalse>(bytes);
    case Checksum::Crc32: return crcOf<boost::crc_32_type>(bytes);
    }
    return 0;
}
