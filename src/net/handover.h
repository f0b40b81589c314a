// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/filedescriptor.h"
#include "net/receiveddatagram.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <span>

namespace net {

// Passes datagrams from the listener thread to the main thread, a batch at a
// time: the listener queues the datagrams it has taken, makes fd() readable
// and blocks until the main thread has run them, one after the other in
// order, from runPending() or while it waits for the listener to end. The
// runner is given the listener's own records, which stay put until the whole
// batch has run.
class HandOver
{
public:
    using Runner = std::function<void(const ReceivedDatagram &)>;

    HandOver(); // throws SocketError when no eventfd can be made
    HandOver(const HandOver &) = delete;
    HandOver &operator=(const HandOver &) = delete;

    // Readable while a hand-over may be waiting (it can be a stale wake).
    int fd() const noexcept { return m_wake.get(); }

    // Listener thread: before it starts, after it ends.
    void listenerStarting();
    void listenerEnded();
    // Listener thread: queues the datagrams, in order, and blocks until
    // every one of them has been run.
    void deliver(std::span<const ReceivedDatagram> batch);

    // Main thread: drains fd() first, then runs the waiting hand-over, if any,
    // each of its datagrams in order. Returns whether one ran. The first
    // exception of run is passed on once every datagram has been run.
    bool runPending(const Runner &run);
    // Main thread: runs hand-overs, and nothing else, until the listener has
    // ended.
    void runUntilListenerEnded(const Runner &run);

private:
    void runTaken(std::span<const ReceivedDatagram> batch, const Runner &run);

    FileDescriptor m_wake;
    std::mutex m_mutex;
    std::condition_variable m_toMain;     // a datagram is waiting, or the listener ended
    std::condition_variable m_toListener; // the waiting datagram has been run
    std::span<const ReceivedDatagram> m_pending;
    bool m_completed = false;
    bool m_ended = true;
};

} // namespace net
