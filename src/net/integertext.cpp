// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/integertext.h"

#include "net/hexdigit.h"

#include <limits>

namespace net {

namespace {

// Reads a signed 32-bit integer from text in decimal or hex. integerFromText() strips spaces, sign
// and hex prefix in that order, then passes the remaining digits to readHex() or readDecimal(),
// which refuse an empty text, a character that is no digit and a value out of range. Both return
// an unsigned magnitude or bit pattern; the sign is applied afterwards.
std::optional<std::uint32_t> readHex(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int d = hexDigitValue(static_cast<unsigned char>(c));
        if (d < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(d);
        // Checked at each digit, so value stays far below the 64-bit limit however long the text
        // is; leading zeros cost nothing.
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Magnitude up to 2^31, so that the most negative value can be read.
std::optional<std::uint64_t> readDecimal(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > (std::uint64_t{1} << 31))
            return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::int32_t> integerFromText(std::string_view text)
{
    // Spaces are skipped only here, so "- 5" and "5 " give no value.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    std::string_view hexDigits;
    bool isHex = true;
    if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X'))
        hexDigits = text.substr(1);
    else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        hexDigits = text.substr(2);
    else
        isHex = false;

    if (isHex) {
        const auto bits = readHex(hexDigits);
        if (!bits)
            return std::nullopt;
        // Two's complement wrap-around is well defined in unsigned arithmetic.
        const std::uint32_t magnitude = negative ? 0u - *bits : *bits;
        // "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
        return static_cast<std::int32_t>(magnitude);
    }

    const auto magnitude = readDecimal(text);
    if (!magnitude)
        return std::nullopt;
    // Negated in 64 bits, since 2147483648 does not fit int32_t but its negative does; the same
    // magnitude without a minus is refused below.
    if (negative)
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude));
    if (*magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(*magnitude);
}

} // namespace net
