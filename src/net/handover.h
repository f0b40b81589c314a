// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/filedescriptor.h"
#include "net/receiveddatagram.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <span>

namespace net {

// Passes datagrams from the listener thread to the main thread, a batch at a
// time: the listener queues the datagrams it has taken, makes fd() readable
// (once for a queue that was empty: fd() stays readable, or is made so again
// by runPending(), while anything is queued) and goes on receiving into its next buffer while the main thread runs the
// queued batches, each datagram in order of receipt, from runPending() or
// while it waits for the listener to end. At most Depth batches are queued or
// running at once; the listener waits for the oldest to finish before it
// takes more, so that a buffer is reused only once its batch has run. The
// runner is given the listener's own records, which stay put until their
// batch has run.
class HandOver
{
public:
    using Runner = std::function<void(const ReceivedDatagram &)>;
    // Few enough that closing, which runs what is queued, stays prompt.
    static constexpr std::size_t Depth = 4;

    HandOver(); // throws SocketError when no eventfd can be made
    HandOver(const HandOver &) = delete;
    HandOver &operator=(const HandOver &) = delete;

    // Readable while a hand-over may be waiting (it can be a stale wake).
    int fd() const noexcept { return m_wake.get(); }

    // Listener thread: before it starts, after it ends.
    void listenerStarting();
    void listenerEnded();
    // Listener thread: queues the datagrams, in order, and returns once
    // fewer than Depth batches are queued or running, the one passed here
    // included: the oldest of Depth buffers may then be filled again.
    void deliver(std::span<const ReceivedDatagram> batch);

    // Main thread: drains fd() first, then runs the batches queued by then,
    // each of their datagrams in order. Returns whether one ran; does nothing
    // when called from run itself. The first exception of run is passed on
    // once its batch has run. Batches still queued at its return leave fd()
    // readable.
    bool runPending(const Runner &run);
    // Main thread: runs hand-overs, and nothing else, until the listener has
    // ended and nothing is queued.
    void runUntilListenerEnded(const Runner &run);

private:
    // Marks the main thread as running batches while it lives.
    class QueueRunning
    {
    public:
        explicit QueueRunning(HandOver &handOver);
        ~QueueRunning();
        QueueRunning(const QueueRunning &) = delete;
        QueueRunning &operator=(const QueueRunning &) = delete;

    private:
        HandOver &m_handOver;
    };

    // Runs the oldest queued batch, then frees its place.
    void runOldest(std::span<const ReceivedDatagram> batch, const Runner &run);

    FileDescriptor m_wake;
    std::mutex m_mutex;
    std::condition_variable m_toMain;     // a batch is queued, or the listener ended
    std::condition_variable m_toListener; // a batch has been run
    std::deque<std::span<const ReceivedDatagram>> m_queued; // the oldest may be running
    bool m_ended = true;
    bool m_running = false; // main thread only
};

} // namespace net
