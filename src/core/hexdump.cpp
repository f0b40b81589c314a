// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/hexdump.h"

namespace {

// Cuts a payload into runs of 16 bytes and formats each run as one line. hexDump walks the offsets
// and dumpLine builds a line from the payload and its offset alone, so no state passes between
// lines; an empty payload gives an empty list.
constexpr qsizetype BytesPerLine = 16;

QString dumpLine(const QByteArray &payload, qsizetype offset)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString line = QStringLiteral("%1  ").arg(offset, 4, 16, QLatin1Char('0')).toUpper();
    QString text;
    for (qsizetype i = 0; i < BytesPerLine; ++i) {
        if (i == BytesPerLine / 2)
            line += QLatin1Char(' ');
        // Three blanks stand for a missing pair and its space; the text column itself is not
        // padded.
        if (offset + i >= payload.size()) {
            line += QLatin1String("   ");
            continue;
        }
        // Unsigned, since a negative char would index before Digits.
        const auto byte = static_cast<unsigned char>(payload[offset + i]);
        line += QLatin1Char(Digits[byte >> 4]);
        line += QLatin1Char(Digits[byte & 0xf]);
        line += QLatin1Char(' ');
        text += byte >= 0x20 && byte <= 0x7e ? QLatin1Char(char(byte)) : QLatin1Char('.');
    }
    return line + QLatin1Char(' ') + QLatin1Char('|') + text + QLatin1Char('|');
}

} // namespace

QStringList hexDump(const QByteArray &payload)
{
    QStringList lines;
    // The extra one covers a partial last line: 17 bytes need 17 / 16 + 1 = 2.
    lines.reserve(payload.size() / BytesPerLine + 1);
    for (qsizetype offset = 0; offset < payload.size(); offset += BytesPerLine)
        lines.append(dumpLine(payload, offset));
    return lines;
}
