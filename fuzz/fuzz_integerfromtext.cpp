// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// integerFromText on any text, checked against a second reading of the rule
// built on std::from_chars. addressFromText runs on the same text for crashes.

#include "net/integertext.h"
#include "net/ipv4address.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// Parses the same text twice, once with net::integerFromText and once with reference, and aborts
// when the two disagree on the value or on whether there is one. reference strips leading spaces,
// one sign and a hex prefix, lets allOf check the digits, and only then converts and applies the
// range of its base.
bool allOf(std::string_view s, bool (*accept)(char))
{
    for (char c : s)
        if (!accept(c))
            return false;
    // An empty run is refused, so a bare "+", "$" or "0x" is no number.
    return !s.empty();
}

bool isDecimal(char c)
{
    return c >= '0' && c <= '9';
}
bool isHex(char c)
{
    return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<std::int32_t> reference(std::string_view s)
{
    const std::size_t start = s.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    s.remove_prefix(start);
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.starts_with("$") || s.starts_with("x") || s.starts_with("X")) {
        base = 16;
        s.remove_prefix(1);
    } else if (s.starts_with("0x") || s.starts_with("0X")) {
        base = 16;
        s.remove_prefix(2);
    }
    if (!allOf(s, base == 16 ? isHex : isDecimal))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (error != std::errc{} || end != s.data() + s.size())
        return std::nullopt;
    std::int64_t result;
    if (base == 16) {
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
        // Hex digits are a 32-bit pattern: "$FFFFFFFF" gives -1, and "-$FFFFFFFF" gives 1.
        result = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        if (negative)
            result = -result;
        // Negating the most negative value wraps around to itself.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(result));
    }
    result = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    // The unsigned value is tested as well, because 18446744073709551615 cast to 64 signed bits is
    // -1 and would pass the range. 2147483648 is taken with a minus only.
    if (value > (std::uint64_t{1} << 31) || result < INT32_MIN || result > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (net::integerFromText(text) != reference(text))
        std::abort();
    if (const auto address = net::addressFromText(text))
        (void)address->toString();
    return 0;
}
