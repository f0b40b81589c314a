// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/ipv4address.h"
#include "net/filedescriptor.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

namespace net {

// One received datagram while it is being handed over (its bytes are the
// listener's buffer; udpserver.h says for how long).
struct Datagram
{
    std::string_view data;
    Ipv4Address sender;
    std::uint16_t senderPort = 0;
    Ipv4Address destination; // the local address it was sent to
    // When it reached the socket, as the system stamped it.
    std::chrono::system_clock::time_point arrival{};
};

// Passes datagrams, one at a time, from the listener thread to the main
// thread. The listener queues a datagram, makes fd() readable and blocks
// until the main thread has run it; the main thread runs it from
// runPending() or while it waits for the listener to end.
class HandOver
{
public:
    using Runner = std::function<void(const Datagram &)>;

    HandOver(); // throws SocketError when no eventfd can be made
    HandOver(const HandOver &) = delete;
    HandOver &operator=(const HandOver &) = delete;

    // Readable while a hand-over may be waiting (it can be a stale wake).
    int fd() const noexcept { return m_wake.get(); }

    // Listener thread: before it starts, after it ends.
    void listenerStarting();
    void listenerEnded();
    // Listener thread: queues datagram and blocks until it has been run.
    void deliver(const Datagram &datagram);

    // Main thread: drains fd() first, then runs the waiting hand-over, if any.
    // Returns whether one ran. Exceptions of run are passed on, the hand-over
    // being complete all the same.
    bool runPending(const Runner &run);
    // Main thread: runs hand-overs, and nothing else, until the listener has
    // ended.
    void runUntilListenerEnded(const Runner &run);

private:
    void runTaken(const Datagram &datagram, const Runner &run);

    FileDescriptor m_wake;
    std::mutex m_mutex;
    std::condition_variable m_toMain;     // a datagram is waiting, or the listener ended
    std::condition_variable m_toListener; // the waiting datagram has been run
    const Datagram *m_pending = nullptr;
    bool m_completed = false;
    bool m_ended = true;
};

} // namespace net
