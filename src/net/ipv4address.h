// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// An IPv4 address, its four bytes in network order.
struct Ipv4Address
{
    std::array<std::uint8_t, 4> octets{};

    // Dotted decimal without leading zeros, e.g. "192.168.0.5".
    std::string toString() const;
    // The address as stored in a sockaddr_in (network byte order).
    std::uint32_t toNetworkOrder() const;
    static Ipv4Address fromNetworkOrder(std::uint32_t address);

    friend bool operator==(const Ipv4Address &, const Ipv4Address &) = default;
};

// The destination forms that need no look-up: "LOCALHOST" in any letter case
// is 127.0.0.1; four dot-separated parts, each read by integerFromText to a
// value from 0 to 255, are that address. Anything else gives no value and is
// left to the name look-up.
std::optional<Ipv4Address> addressFromText(std::string_view host);

} // namespace net
