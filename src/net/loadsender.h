// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/filedescriptor.h"
#include "net/refusalinbox.h"
#include "net/socketaddress.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <ctime>

#include <sys/socket.h>

namespace net {

// What a load's datagrams carry.
enum class LoadPayload {
    Probe,  // the probe form (net/probe.h), a fresh stream id each run
    Data,   // the given bytes repeated, cut to the datagram's size
    Random, // fresh random bytes in each datagram
};

// A load: how many datagrams, how fast, how large, and what they carry.
struct LoadPlan
{
    static constexpr std::size_t LargestSize = 65507;
    static constexpr std::uint64_t MostPerSecond = 10000000;

    // Datagrams a second; 0: as fast as the system takes them.
    std::uint64_t perSecond = 1000;
    // Each datagram's size is drawn uniformly from smallest to largest.
    std::size_t smallest = 64;
    std::size_t largest = 64;
    // Whichever is reached first ends the load; 0: no limit.
    std::uint64_t count = 0;
    std::chrono::milliseconds duration{0};
    LoadPayload payload = LoadPayload::Probe;
    std::string data; // for LoadPayload::Data; empty sends zero bytes
    // The probes' stream id, chosen before the start so that no echo is
    // missed; none: a random one.
    std::optional<std::uint32_t> stream;

    // Why the plan cannot be sent (a rate above MostPerSecond, sizes out of
    // range or reversed, a probe smaller than its header); empty when it can.
    std::string problem() const;

    friend bool operator==(const LoadPlan &, const LoadPlan &) = default;
};

// A load as it stands: a snapshot, made by any thread.
struct LoadProgress
{
    std::uint64_t sent = 0;              // datagrams the system took
    std::uint64_t bytes = 0;             // their payload bytes
    std::uint64_t failures = 0;          // datagrams the system refused
    std::chrono::nanoseconds elapsed{0}; // from the start to now, or to the end
    bool running = false;
    bool stopped = false;        // ended by stop() before its count or duration
    std::uint32_t stream = 0;    // the probes' stream id
    std::uint64_t perSecond = 0; // the rate asked for

    // Datagrams sent a second. Paced, over the slots of 1/perSecond begun by
    // the end (or now): a load on schedule achieves perSecond exactly, at any
    // moment, and one behind it less by as much as it is behind.
    double achievedPerSecond() const;
};

// Copies of what a load sent, for those who show or capture sends.
struct LoadCopies
{
    std::string payloads;               // back to back
    std::vector<std::uint32_t> lengths; // one for each datagram, in order
    std::vector<timespec> handedOver;   // the system clock just before each went
    std::uint64_t leftOut = 0;          // sent but not copied: the copies were full
};

// The thread that sends one load from a socket it borrows, on an absolute
// schedule: datagram i is due i/perSecond seconds after the start (once the
// thread is ready to send). Each batch (one sendmmsg) holds only datagrams
// already due, so a late batch catches up without running ahead; at a high
// rate a batch gathers those due within GatherSpan. A probe's send time is taken just before
// its batch goes to the system. A send that fails for a refusal queued
// earlier (see RefusalInbox) takes the queue's errors and goes again, once;
// a datagram the system refuses then counts as a failure and is not sent
// again; after a refusal the thread waits
// RefusalPause, so a socket that refuses everything costs no CPU. A full
// send queue is waited for (not a failure).
//
// Thread contract: the owner (who made it) calls every member; progress()
// and takeCopies() any thread. The counts are atomics written by the load's
// thread alone. The socket must stay open until the destructor has returned:
// it stops and joins the thread.
class LoadSender
{
public:
    static constexpr std::size_t BatchSize = 64;
    // A paced batch waits for what falls due within this span (up to
    // BatchSize), so that a high rate costs one wake-up per batch.
    static constexpr std::chrono::nanoseconds GatherSpan{50000};
    static constexpr std::chrono::milliseconds RefusalPause{1};
    // What the copies may hold between two takes; beyond that they are left out.
    static constexpr std::size_t MostCopies = 65536;
    static constexpr std::size_t MostCopiedBytes = 16 * 1024 * 1024;

    // Starts the thread, copying what it sends when copying (see
    // setCopying); throws SocketError when it cannot, and
    // std::invalid_argument for a plan with a problem().
    // refusals, where given, takes the errors queued at the socket; it must
    // outlive the load.
    LoadSender(int socket, const SocketAddress &to, LoadPlan plan, bool copying = false,
               RefusalInbox *refusals = nullptr);
    ~LoadSender();
    LoadSender(const LoadSender &) = delete;
    LoadSender &operator=(const LoadSender &) = delete;

    // Ends the load at once (its thread may still be finishing a batch).
    void stop() noexcept;
    // Stops the load, waits for its thread to end, and returns its last
    // progress.
    LoadProgress end() noexcept;
    LoadProgress progress() const noexcept;
    // Whether each datagram sent from now on is copied for takeCopies().
    void setCopying(bool copying) noexcept;
    // Moves the copies made since the last take into into (emptied first).
    void takeCopies(LoadCopies &into);

private:
    struct Batch;

    void run() noexcept;
    std::uint64_t dueBy(std::chrono::nanoseconds elapsed) const;
    std::chrono::nanoseconds dueAt(std::uint64_t index) const;
    bool waitFor(std::chrono::nanoseconds span, int socketEvents = 0) const;
    std::size_t sendBatch(Batch &batch, std::size_t count);
    void copy(const Batch &batch, std::size_t from, std::size_t to, const timespec &handedOver);
    std::chrono::nanoseconds now() const;

    int m_socket;
    RefusalInbox *m_refusals;
    SocketAddress m_to;
    LoadPlan m_plan;
    std::uint32_t m_stream;
    std::uint64_t m_limit;  // datagrams in all; UINT64_MAX: no count
    std::uint64_t m_gather; // datagrams a paced batch waits for
    // On the steady clock, set once the thread is ready to send; -1 before.
    std::atomic<std::int64_t> m_startNs{-1};

    std::atomic<std::uint64_t> m_sent{0};
    std::atomic<std::uint64_t> m_bytes{0};
    std::atomic<std::uint64_t> m_failures{0};
    std::atomic<std::int64_t> m_endNs{-1};     // from the start; -1 while running
    std::atomic<std::int64_t> m_stoppedNs{-1}; // when stop() was first asked
    std::atomic<bool> m_endedByStop{false};    // written before m_endNs
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_copying{false};

    mutable std::mutex m_copiesLock;
    LoadCopies m_copies; // @GuardedBy m_copiesLock

    FileDescriptor m_wake;
    std::thread m_thread;
};

} // namespace net
