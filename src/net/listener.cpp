// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/listener.h"

#include "net/eventfd.h"
#include "net/reception.h"
#include "net/socketerror.h"
#include "net/udpsocket.h"

#include <cerrno>
#include <system_error>

#include <poll.h>

namespace net {

namespace {

bool isReceiveError(int error)
{
    // EAGAIN: nothing to take after all (a datagram the system discards at
    // this point is among its drops); EINTR: nothing was taken.
    return error != EAGAIN && error != EWOULDBLOCK && error != EINTR;
}

} // namespace

Listener::Listener(int socket, std::uint16_t port, HandOver &handOver, Counts &counts,
                   Measurement &measurement, RefusalInbox &refusals, std::size_t bufferSize)
    : m_socket(socket)
    , m_port(port)
    , m_handOver(handOver)
    , m_counts(counts)
    , m_measurement(measurement)
    , m_refusals(refusals)
    , m_queuesSendErrors(queuesSendErrors(socket))
    , m_bufferSize(bufferSize)
    , m_buffers(HandOver::Depth * BatchSize * bufferSize)
    , m_wake(makeEventFd())
{
    for (std::vector<ReceivedDatagram> &batch : m_batches)
        batch.reserve(BatchSize);
    m_handOver.listenerStarting();
    try {
        m_thread = std::thread([this] { loop(); });
    } catch (const std::system_error &error) {
        m_handOver.listenerEnded();
        throw SocketError(error.code().value(), error.what());
    }
}

Listener::~Listener()
{
    if (m_thread.joinable())
        stop([](const ReceivedDatagram &) {});
}

void Listener::stop(const HandOver::Runner &run)
{
    requestStop();
    m_handOver.runUntilListenerEnded(run);
    m_thread.join();
}

void Listener::requestStop()
{
    m_stop = true;
    signalEventFd(m_wake.get());
}

bool Listener::stopRequested() const
{
    return m_stop;
}

void Listener::loop() noexcept
{
    pollfd watched[2] = {{m_socket, POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
    while (!stopRequested()) {
        watched[0].revents = watched[1].revents = 0;
        if (::poll(watched, 2, WaitSliceMs) <= 0 || watched[0].revents == 0)
            continue;
        if (stopRequested())
            break;
        // The receive that follows takes an error the queue did not hold.
        if (watched[0].revents & POLLERR)
            m_refusals.drain(m_socket);
        try {
            receiveBatch();
        } catch (...) {
            // datagrams that cannot be handed over are dropped
        }
    }
    m_handOver.listenerEnded();
}

void Listener::receiveBatch()
{
    std::vector<ReceivedDatagram> &batch = m_batches[m_filling];
    char *const buffers = m_buffers.data() + m_filling * BatchSize * m_bufferSize;
    batch.clear();
    // A dropped datagram's slot stays unused, so that no record loses its bytes.
    std::size_t slotsUsed = 0;
    // Bounded, so that a socket that reports nothing but errors still lets
    // the listener look at its stop flag.
    for (std::size_t attempt = 0;
         attempt < 2 * BatchSize && slotsUsed < BatchSize && !stopRequested(); ++attempt) {
        const int got = m_receiver.receive(m_socket, buffers + slotsUsed * m_bufferSize,
                                           m_bufferSize, BatchSize - slotsUsed);
        if (got < 0 && !isReceiveError(-got))
            break;
        // The error queued for a datagram sent fails the receive in its stead.
        if (got < 0 && m_queuesSendErrors && isQueuedRefusal(-got)) {
            m_refusals.drain(m_socket);
            continue;
        }
        if (got < 0) {
            Counts::add(m_counts.receiveErrors);
            continue;
        }
        for (int i = 0; i < got; ++i)
            take(m_receiver.reception(std::size_t(i), m_port), batch);
        slotsUsed += std::size_t(got);
    }
    if (batch.empty())
        return;
    m_measurement.count(batch);
    m_handOver.deliver(batch);
    m_filling = (m_filling + 1) % HandOver::Depth;
}

void Listener::take(const Reception &got, std::vector<ReceivedDatagram> &batch)
{
    // Details cut off (MSG_CTRUNC) count as a receive error; the datagram is
    // still handed over, and the drops are asked of the socket itself too.
    if (got.controlTruncated)
        Counts::add(m_counts.receiveErrors);
    if (got.socketDrops > m_counts.socketDrops.load(std::memory_order_relaxed))
        m_counts.socketDrops.store(got.socketDrops, std::memory_order_relaxed);
    const ReceivedDatagram &datagram = got.datagram;
    if (datagram.wireLength > datagram.payload.size()) {
        Counts::add(m_counts.droppedLong);
        return;
    }
    if (datagram.wireLength == 0) {
        Counts::add(m_counts.ignoredEmpty);
    } else {
        Counts::add(m_counts.received);
        Counts::add(m_counts.receivedBytes, datagram.wireLength);
    }
    batch.push_back(datagram);
}

} // namespace net
