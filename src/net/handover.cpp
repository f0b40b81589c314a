// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/handover.h"

#include "net/eventfd.h"

#include <exception>

namespace net {

HandOver::HandOver()
    : m_wake(makeEventFd())
{
}

void HandOver::listenerStarting()
{
    std::lock_guard lock(m_mutex);
    m_queued.clear();
    m_ended = false;
}

void HandOver::listenerEnded()
{
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_toMain.notify_all();
}

void HandOver::deliver(std::span<const ReceivedDatagram> batch)
{
    if (batch.empty())
        return;
    std::unique_lock lock(m_mutex);
    const bool firstQueued = m_queued.empty();
    m_queued.push_back(batch);
    lock.unlock();
    // A queue that was not empty has its wake made already, or made again
    // once the main thread has run what it took (QueueRunning).
    if (firstQueued)
        signalEventFd(m_wake.get());
    m_toMain.notify_all();

    lock.lock();
    m_toListener.wait(lock, [this] { return m_queued.size() < Depth; });
}

HandOver::QueueRunning::QueueRunning(HandOver &handOver)
    : m_handOver(handOver)
{
    m_handOver.m_running = true;
}

// A wake drained by a call made meanwhile, or by an exception, is made again
// for what is still queued.
HandOver::QueueRunning::~QueueRunning()
{
    m_handOver.m_running = false;
    bool queued = false;
    {
        std::lock_guard lock(m_handOver.m_mutex);
        queued = !m_handOver.m_queued.empty();
    }
    if (queued)
        signalEventFd(m_handOver.m_wake.get());
}

void HandOver::runOldest(std::span<const ReceivedDatagram> batch, const Runner &run)
{
    struct Complete
    {
        HandOver &self;
        ~Complete()
        {
            {
                std::lock_guard lock(self.m_mutex);
                self.m_queued.pop_front();
            }
            self.m_toListener.notify_one();
        }
    } complete{*this};
    std::exception_ptr failure;
    for (const ReceivedDatagram &datagram : batch) {
        try {
            run(datagram);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool HandOver::runPending(const Runner &run)
{
    drainEventFd(m_wake.get());
    // Called again from an event loop that a handler runs, it must not run
    // later datagrams before the rest of the batch under way.
    if (m_running)
        return false;
    const QueueRunning running(*this);
    std::unique_lock lock(m_mutex);
    // Batches queued after this are left for the next call, which their
    // wake, or the one made below, asks for.
    std::size_t due = m_queued.size();
    const bool any = due > 0;
    for (; due > 0; --due) {
        // The records live in the listener until their batch has run.
        const std::span<const ReceivedDatagram> batch = m_queued.front();
        lock.unlock();
        runOldest(batch, run);
        lock.lock();
    }
    return any;
}

void HandOver::runUntilListenerEnded(const Runner &run)
{
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_toMain.wait(lock, [this] { return !m_queued.empty() || m_ended; });
        if (m_queued.empty())
            break;
        const std::span<const ReceivedDatagram> batch = m_queued.front();
        lock.unlock();
        const QueueRunning running(*this);
        runOldest(batch, run);
    }
    // Wakes made for hand-overs that ran here are stale now.
    drainEventFd(m_wake.get());
}

} // namespace net
