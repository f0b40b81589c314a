// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/filedescriptor.h"
#include "net/refusal.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace net {

// The refusals read off a socket's error queue, kept for the main thread.
// Whichever thread meets the queue's errors first takes them (drain): the
// listener when the socket reports them, a sender whose send they failed.
// Each refusal counts once in the count given at the making, and waits in
// the inbox, those of one destination in a row as one, until take(); beyond
// MostWaiting waiting, further ones are counted only.
//
// Thread contract: drain() any thread; fd() and take() the owner's thread.
// The count is added to atomically (each drain is one writer among several).
class RefusalInbox
{
public:
    static constexpr std::size_t MostWaiting = 256;
    // What one drain takes at most, so that a flood of errors cannot hold
    // the thread that drains.
    static constexpr std::size_t MostPerDrain = 1024;

    explicit RefusalInbox(std::atomic<std::uint64_t> &count); // throws SocketError
    RefusalInbox(const RefusalInbox &) = delete;
    RefusalInbox &operator=(const RefusalInbox &) = delete;

    // Readable while refusals may be waiting (the wake can be stale).
    int fd() const noexcept { return m_wake.get(); }
    // Takes the errors queued at socket without blocking; returns how many
    // of them were refusals.
    std::size_t drain(int socket) noexcept;
    // Moves the waiting refusals into into (emptied first), oldest first.
    void take(std::vector<Refusal> &into);

private:
    void note(const Refusal &refusal) noexcept;

    std::atomic<std::uint64_t> &m_count;
    std::mutex m_lock;
    std::vector<Refusal> m_waiting; // @GuardedBy m_lock
    FileDescriptor m_wake;
};

} // namespace net
