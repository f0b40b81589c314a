// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <atomic>
#include <cstdint>

// Every count an endpoint keeps, in the order it reports them, as X(name).
// All that handles the counts as a whole is made from this list, so that a
// count added here is kept, snapshotted, added, subtracted and compared with
// the others everywhere, and a reset takes it back to 0 like them:
//   received       datagrams handed over, empty ones not included
//   receivedBytes  their bytes
//   droppedQueue   dropped by the system: the socket's queue was full
//   droppedLong    longer than the endpoint's buffer
//   ignoredEmpty   empty datagrams (handed over all the same)
//   receiveErrors  receives the system failed, and datagrams whose details
//                  did not fit the control buffer (MSG_CTRUNC)
//   sent           datagrams sent
//   sentBytes      their bytes
//   sendFailures   sends that failed: the system refused the datagram, or
//                  its destination's look-up or the opening failed
//   droppedClosing still queued at the socket when the endpoint closed
//   refused        datagrams sent whose destination was unreachable, as the
//                  system's ICMP errors told (port, host or network)
#define TAMSEL_ENDPOINT_COUNTERS(X) \
    X(received) \
    X(receivedBytes) \
    X(droppedQueue) \
    X(droppedLong) \
    X(ignoredEmpty) \
    X(receiveErrors) \
    X(sent) \
    X(sentBytes) \
    X(sendFailures) \
    X(droppedClosing) \
    X(refused)

namespace net {

// What an endpoint has counted since it was made or last reset.
struct EndpointCounters
{
#define TAMSEL_COUNTER_FIELD(name) std::uint64_t name = 0;
    TAMSEL_ENDPOINT_COUNTERS(TAMSEL_COUNTER_FIELD)
#undef TAMSEL_COUNTER_FIELD

    // Each datagram that reached the endpoint's port counts in one of these.
    std::uint64_t datagramsAccounted() const
    {
        return received + droppedQueue + droppedLong + ignoredEmpty + droppedClosing;
    }

    friend bool operator==(const EndpointCounters &, const EndpointCounters &) = default;

    friend EndpointCounters operator-(const EndpointCounters &now, const EndpointCounters &then)
    {
        EndpointCounters difference;
#define TAMSEL_COUNTER_DIFFERENCE(name) difference.name = now.name - then.name;
        TAMSEL_ENDPOINT_COUNTERS(TAMSEL_COUNTER_DIFFERENCE)
#undef TAMSEL_COUNTER_DIFFERENCE
        return difference;
    }

    friend EndpointCounters operator+(const EndpointCounters &one, const EndpointCounters &other)
    {
        EndpointCounters sum;
#define TAMSEL_COUNTER_SUM(name) sum.name = one.name + other.name;
        TAMSEL_ENDPOINT_COUNTERS(TAMSEL_COUNTER_SUM)
#undef TAMSEL_COUNTER_SUM
        return sum;
    }
};

// One count of EndpointCounters: its field's name and the field.
struct CounterField
{
    const char *name;
    std::uint64_t EndpointCounters::*member;
};

// The counts in the order of TAMSEL_ENDPOINT_COUNTERS.
inline constexpr CounterField counterFields[] = {
#define TAMSEL_COUNTER_ENTRY(name) {#name, &EndpointCounters::name},
    TAMSEL_ENDPOINT_COUNTERS(TAMSEL_COUNTER_ENTRY)
#undef TAMSEL_COUNTER_ENTRY
};

// Calls visit(name, value) for each count, in order.
template <typename Visit>
void forEachCounter(const EndpointCounters &counters, Visit &&visit)
{
    for (const CounterField &field : counterFields)
        visit(field.name, counters.*field.member);
}

// The same counts as atomics, for counting on more than one thread: each
// count has a single writer, and any thread may read them.
struct AtomicEndpointCounters
{
#define TAMSEL_ATOMIC_COUNTER_FIELD(name) std::atomic<std::uint64_t> name{0};
    TAMSEL_ENDPOINT_COUNTERS(TAMSEL_ATOMIC_COUNTER_FIELD)
#undef TAMSEL_ATOMIC_COUNTER_FIELD

    // Adds to a count of these; for its single writer only, which needs no
    // read-modify-write.
    static void add(std::atomic<std::uint64_t> &count, std::uint64_t amount = 1) noexcept
    {
        count.store(count.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
    }

    // Each count as it stands (they are read one after the other).
    EndpointCounters snapshot() const noexcept
    {
        EndpointCounters now;
#define TAMSEL_COUNTER_LOAD(name) now.name = name.load(std::memory_order_relaxed);
        TAMSEL_ENDPOINT_COUNTERS(TAMSEL_COUNTER_LOAD)
#undef TAMSEL_COUNTER_LOAD
        return now;
    }
};

} // namespace net
