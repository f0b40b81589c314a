// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/ipv4address.h"

#include "net/integertext.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <arpa/inet.h>

namespace net {

// Converts an IPv4 address between its four octets, the integer form of the socket calls and text.
// The octets are kept in network order, so the integer conversions copy bytes and swap none on any
// host. addressFromText() takes "localhost" first, then cuts the text at its dots and has
// integerFromText() read each part.
std::string Ipv4Address::toString() const
{
    std::string text;
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (i > 0)
            text += '.';
        text += std::to_string(octets[i]);
    }
    return text;
}

std::uint32_t Ipv4Address::toNetworkOrder() const
{
    std::uint32_t address;
    std::memcpy(&address, octets.data(), sizeof address);
    return address;
}

Ipv4Address Ipv4Address::fromNetworkOrder(std::uint32_t address)
{
    Ipv4Address result;
    std::memcpy(result.octets.data(), &address, sizeof address);
    return result;
}

namespace {

bool isLocalhost(std::string_view host)
{
    constexpr std::string_view name = "localhost";
    return host.size() == name.size()
        && std::equal(host.begin(), host.end(), name.begin(), [](char a, char b) {
               // tolower is undefined for a negative char, hence the cast.
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

} // namespace

std::optional<Ipv4Address> addressFromText(std::string_view host)
{
    if (isLocalhost(host))
        return Ipv4Address{{127, 0, 0, 1}};

    Ipv4Address address;
    for (std::size_t i = 0; i < 4; ++i) {
        // The fourth part is everything after the third dot, dots included.
        const std::size_t dot = i < 3 ? host.find('.') : std::string_view::npos;
        if (i < 3 && dot == std::string_view::npos)
            return std::nullopt;
        // Parts may be hex or carry a sign: "$7F.0.0.1" is 127.0.0.1. In "1.2.3.4.5" the fourth
        // part is "4.5", which gives no value.
        const auto value = integerFromText(host.substr(0, dot));
        if (!value || *value < 0 || *value > 255)
            return std::nullopt;
        address.octets[i] = static_cast<std::uint8_t>(*value);
        if (i < 3)
            host.remove_prefix(dot + 1);
    }
    return address;
}

} // namespace net
