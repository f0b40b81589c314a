// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstdint>

namespace net {

// What an endpoint has counted since it was made or last reset.
struct EndpointCounters
{
    std::uint64_t received = 0; // datagrams handed over, empty ones not included
    std::uint64_t receivedBytes = 0;
    std::uint64_t droppedQueue = 0;  // dropped by the system: the socket's queue was full
    std::uint64_t droppedLong = 0;   // longer than the endpoint's buffer
    std::uint64_t ignoredEmpty = 0;  // empty datagrams (handed over all the same)
    std::uint64_t receiveErrors = 0; // receives the system failed
    std::uint64_t sent = 0;
    std::uint64_t sentBytes = 0;
    std::uint64_t sendFailures = 0; // datagrams the system refused to send

    // Each datagram that reached the endpoint's port counts in one of these.
    std::uint64_t datagramsAccounted() const
    {
        return received + droppedQueue + droppedLong + ignoredEmpty;
    }

    friend bool operator==(const EndpointCounters &, const EndpointCounters &) = default;

    friend EndpointCounters operator-(const EndpointCounters &now, const EndpointCounters &then)
    {
        return {now.received - then.received,
                now.receivedBytes - then.receivedBytes,
                now.droppedQueue - then.droppedQueue,
                now.droppedLong - then.droppedLong,
                now.ignoredEmpty - then.ignoredEmpty,
                now.receiveErrors - then.receiveErrors,
                now.sent - then.sent,
                now.sentBytes - then.sentBytes,
                now.sendFailures - then.sendFailures};
    }
};

} // namespace net
