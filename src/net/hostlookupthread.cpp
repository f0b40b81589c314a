// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/hostlookupthread.h"

#include "net/eventfd.h"
#include "net/filedescriptor.h"

#include <atomic>
#include <cassert>
#include <exception>

#include <poll.h>

namespace net {

// Runs one look-up on its own thread and lets the asking thread poll, wait for or collect the
// answer. Both threads hold this state through a shared_ptr, so a detached thread can still write
// its answer after the HostLookupThread is gone. The thread writes result or failure, then sets
// done, then signals ready, so result() may be called only after answered() has returned true.
struct HostLookupThread::Shared
{
    FileDescriptor ready = makeEventFd();
    LookupResult result;
    std::exception_ptr failure;
    // Set, with release, after result and failure are written.
    std::atomic<bool> done{false};
};

HostLookupThread::HostLookupThread(HostLookup lookup, std::string name)
    : m_shared(std::make_shared<Shared>())
{
    m_thread = std::thread([shared = m_shared, lookup = std::move(lookup), name = std::move(name)] {
        try {
            shared->result = lookup(name);
        } catch (...) {
            shared->failure = std::current_exception();
        }
        // Set before the signal, so that whoever is woken by readyFd() finds answered() true.
        shared->done.store(true, std::memory_order_release);
        signalEventFd(shared->ready.get());
    });
}

HostLookupThread::~HostLookupThread()
{
    // A resolver that does not answer can hold its thread for its whole
    // time-out; nobody waits for it then.
    if (answered())
        m_thread.join();
    else
        m_thread.detach();
}

int HostLookupThread::readyFd() const
{
    return m_shared->ready.get();
}

bool HostLookupThread::answered() const
{
    return m_shared->done.load(std::memory_order_acquire);
}

bool HostLookupThread::waitFor(std::chrono::milliseconds limit) const
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!answered()) {
        // Rounded up, so that 0.4 ms left still waits. A poll interrupted by a signal goes round
        // again with the time left.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd ready{readyFd(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) == 0)
            break;
    }
    return answered();
}

LookupResult HostLookupThread::result() const
{
    assert(answered());
    if (m_shared->failure)
        std::rethrow_exception(m_shared->failure);
    return m_shared->result;
}

} // namespace net
