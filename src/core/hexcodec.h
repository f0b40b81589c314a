// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

// Hex text to bytes: spaces are dropped, an odd count gets a "0" appended,
// pairs are read from the start and the first unreadable pair ends the result.
QByteArray HexToStr(const QByteArray &hexText);
// Bytes to hex text: two upper-case digits and one space per byte.
QByteArray StrToHex(const QByteArray &bytes);

// The characters that may stand between hex pairs.
enum class HexSeparators {
    Spaces,          // U+0020 alone
    AsciiWhiteSpace, // space, tab, line feed, vertical tab, form feed, carriage return
    WhiteSpace,      // whatever QChar::isSpace takes
};

// The bytes of text when it is hex pairs of either case with separators only
// between pairs; nothing for any other character, a separator inside a pair
// or a lone last digit. Text of separators alone gives no bytes.
std::optional<QByteArray> wholeHexPairs(QStringView text, HexSeparators separators);
