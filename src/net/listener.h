// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/handover.h"
#include "net/endpointcounters.h"
#include "net/filedescriptor.h"
#include "net/measurement.h"
#include "net/reception.h"
#include "net/refusalinbox.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

namespace net {

// The listener thread of an open endpoint: waits on the socket in slices of
// at most WaitSliceMs, then takes what the socket holds, up to BatchSize
// datagrams in as few system calls as it can (recvmmsg), each into a buffer
// of bufferSize bytes, and hands their records
// over together. It fills HandOver::Depth such batches in turn, so it goes on
// receiving while the main thread runs the earlier ones. Datagrams longer
// than the buffer and receive errors are counted, not handed over. The
// errors the socket queues for what was sent go to the refusal inbox. The
// probes among a batch are measured before it is handed over. Who owns
// what, and which thread may do what: see udpserver.h.
class Listener
{
public:
    static constexpr int WaitSliceMs = 1000;
    // One hand-over for many datagrams spares the main thread a wake and the
    // listener a wait for each of them.
    static constexpr std::size_t BatchSize = 64;

    // What the endpoint counts. They outlive each listener, so they add up
    // over the endpoint's openings. The running listener alone writes the
    // counts of what it receives (received, receivedBytes, droppedLong,
    // ignoredEmpty, receiveErrors) and the main thread the others, but for
    // refused, which RefusalInbox adds to; any thread may read them.
    struct Counts : AtomicEndpointCounters
    {
        // The socket's running drop count, as the last datagram received
        // carried it. Starts at 0 with each socket; set only while no
        // listener runs.
        std::atomic<std::uint32_t> socketDrops{0};
    };

    // Starts the thread; throws SocketError when it cannot. port is the one
    // the socket is bound to, the destination port of every datagram.
    Listener(int socket, std::uint16_t port, HandOver &handOver, Counts &counts,
             Measurement &measurement, RefusalInbox &refusals, std::size_t bufferSize);
    // Stops a listener still running; hand-overs met meanwhile are dropped.
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    // Main thread: tells the listener to stop, runs its hand-overs until it
    // has ended, and joins it.
    void stop(const HandOver::Runner &run);

private:
    void requestStop();
    bool stopRequested() const;
    void loop() noexcept;
    void receiveBatch();
    // Counts what one receive got, and puts its record into batch unless it
    // is dropped.
    void take(const Reception &got, std::vector<ReceivedDatagram> &batch);

    int m_socket;
    std::uint16_t m_port;
    HandOver &m_handOver;
    Counts &m_counts;
    Measurement &m_measurement;
    RefusalInbox &m_refusals;
    // Without the error queue, a refusal fails a receive as any error does.
    bool m_queuesSendErrors;
    std::size_t m_bufferSize;
    // HandOver::Depth batches of BatchSize slots of m_bufferSize bytes each
    std::vector<char> m_buffers;
    std::vector<ReceivedDatagram> m_batches[HandOver::Depth];
    BatchReceiver m_receiver{BatchSize};
    std::size_t m_filling = 0; // the batch the next receives go to
    FileDescriptor m_wake;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace net
