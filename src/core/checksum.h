// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <cstdint>
#include <optional>

// The checksums a template's field can write, by the names fields give them.
enum class Checksum { Sum8, Xor8, Crc16Modbus, Crc16CcittFalse, Crc32 };

// The checksum named so ("sum8", "xor8", "crc16-modbus", "crc16-ccitt-false",
// "crc32"); nothing for another name.
std::optional<Checksum> checksumNamed(QStringView name);
// How many bytes the checksum is written in.
int checksumWidth(Checksum checksum);
// Whether the protocols that use it write it least significant byte first
// (CRC-16/MODBUS); the others are written most significant byte first.
bool checksumLittleEndian(Checksum checksum);
// The checksum of bytes.
std::uint32_t checksumOf(Checksum checksum, QByteArrayView bytes);
