// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/socketaddress.h"

#include <cstdint>
#include <optional>

#include <linux/errqueue.h>

namespace net {

// Why the system could not deliver a datagram sent, as the ICMP (or ICMPv6)
// "destination unreachable" that came back says.
enum class Unreachable {
    Port,
    Host,
    Network,
};

// A destination that refused what was sent to it, times in a row.
struct Refusal
{
    SocketAddress destination;
    Unreachable what = Unreachable::Port;
    std::uint64_t times = 1;

    friend bool operator==(const Refusal &, const Refusal &) = default;
};

// Whether a send or receive failed with error because of an error the
// system queued earlier for another datagram (a refusal), rather than for
// its own: the same call tried again can succeed.
bool isQueuedRefusal(int error) noexcept;

// What an error of the error queue tells: a destination unreachable, or
// none for any other error.
std::optional<Unreachable> unreachableOf(const sock_extended_err &error) noexcept;

} // namespace net
