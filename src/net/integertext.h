// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace net {

// The one rule by which the program reads a number from a text box: optional
// leading spaces, an optional sign, then decimal digits, or hex digits after
// "$", "x" or "0x" (either case). A decimal value must fit a signed 32-bit
// integer; a hex value has at most eight significant digits and its 32 bits
// are read as a signed number before the sign is applied.
// Anything else gives no value.
std::optional<std::int32_t> integerFromText(std::string_view text);

} // namespace net
