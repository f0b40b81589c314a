// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/handover.h"

#include "net/eventfd.h"

namespace net {

HandOver::HandOver()
    : m_wake(makeEventFd())
{
}

void HandOver::listenerStarting()
{
    std::lock_guard lock(m_mutex);
    m_pending = nullptr;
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

void HandOver::deliver(const ReceivedDatagram &datagram)
{
    std::unique_lock lock(m_mutex);
    m_pending = &datagram;
    m_completed = false;
    lock.unlock();
    signalEventFd(m_wake.get());
    m_toMain.notify_all();

    lock.lock();
    m_toListener.wait(lock, [this] { return m_completed; });
}

void HandOver::runTaken(const ReceivedDatagram &datagram, const Runner &run)
{
    struct Complete
    {
        HandOver &self;
        ~Complete()
        {
            {
                std::lock_guard lock(self.m_mutex);
                self.m_completed = true;
            }
            self.m_toListener.notify_one();
        }
    } complete{*this};
    run(datagram);
}

bool HandOver::runPending(const Runner &run)
{
    drainEventFd(m_wake.get());
    std::unique_lock lock(m_mutex);
    if (!m_pending)
        return false;
    // The datagram lives in the listener's frame until it is completed.
    const ReceivedDatagram &datagram = *m_pending;
    m_pending = nullptr;
    lock.unlock();
    runTaken(datagram, run);
    return true;
}

void HandOver::runUntilListenerEnded(const Runner &run)
{
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_toMain.wait(lock, [this] { return m_pending || m_ended; });
        if (!m_pending)
            break;
        const ReceivedDatagram &datagram = *m_pending;
        m_pending = nullptr;
        lock.unlock();
        runTaken(datagram, run);
    }
    // Wakes made for hand-overs that ran here are stale now.
    drainEventFd(m_wake.get());
}

} // namespace net
