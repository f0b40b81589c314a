// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/hostlookup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// A resolver that answers only when the test lets it (or after a bounded
// wait, with an error): a slow or silent name server, without one. It counts
// the look-ups asked and the most ever outstanding at once.
class HeldLookup
{
public:
    explicit HeldLookup(net::LookupResult answer)
        : m_answer(std::move(answer))
    {
    }

    static std::shared_ptr<HeldLookup> answering(net::Ipv4Address address)
    {
        return std::make_shared<HeldLookup>(net::LookupResult{{address}, 0, {}, {}});
    }

    // The look-up function; it keeps this object alive while it runs.
    static net::HostLookup function(const std::shared_ptr<HeldLookup> &held)
    {
        return [held](const std::string &) { return held->answer(); };
    }

    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    int asked() const { return m_asked; }
    int outstanding() const { return m_outstanding; }
    int mostOutstanding() const { return m_most; }
    int answered() const { return m_answered; }

private:
    net::LookupResult answer()
    {
        ++m_asked;
        const int now = ++m_outstanding;
        for (int most = m_most; now > most && !m_most.compare_exchange_weak(most, now);) { }
        std::unique_lock lock(m_mutex);
        const bool released =
            m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
        lock.unlock();
        --m_outstanding;
        ++m_answered;
        return released ? m_answer
                        : net::LookupResult{{}, -3, "Temporary failure in name resolution", {}};
    }

    const net::LookupResult m_answer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    std::atomic<int> m_asked{0};
    std::atomic<int> m_outstanding{0};
    std::atomic<int> m_most{0};
    std::atomic<int> m_answered{0};
};
