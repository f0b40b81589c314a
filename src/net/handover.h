// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/filedescriptor.h"
#include "net/receiveddatagram.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace net {

// Passes datagrams, one at a time, from the listener thread to the main
// thread. The listener queues a datagram, makes fd() readable and blocks
// until the main thread has run it; the main thread runs it from
// runPending() or while it waits for the listener to end. The runner is
// given the listener's own record, which stays put until the run is over.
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
    // Listener thread: queues datagram and blocks until it has been run.
    void deliver(const ReceivedDatagram &datagram);

    // Main thread: drains fd() first, then runs the waiting hand-over, if any.
    // Returns whether one ran. Exceptions of run are passed on, the hand-over
    // being complete all the same.
    bool runPending(const Runner &run);
    // Main thread: runs hand-overs, and nothing else, until the listener has
    // ended.
    void runUntilListenerEnded(const Runner &run);

private:
    void runTaken(const ReceivedDatagram &datagram, const Runner &run);

    FileDescriptor m_wake;
    std::mutex m_mutex;
    std::condition_variable m_toMain;     // a datagram is waiting, or the listener ended
    std::condition_variable m_toListener; // the waiting datagram has been run
    const ReceivedDatagram *m_pending = nullptr;
    bool m_completed = false;
    bool m_ended = true;
};

} // namespace net
