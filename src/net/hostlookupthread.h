// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/hostlookup.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace net {

// One name look-up on a thread of its own, so that the thread that asks
// keeps running while the resolver takes its time. readyFd() becomes
// readable when the answer is in.
//
// The look-up function is moved to the thread and runs there; it must not
// touch what the asking thread owns without a lock. Destroying an unanswered
// look-up does not wait for the resolver: the thread is left to end on its
// own, keeping only what it shares with this object.
class HostLookupThread
{
public:
    HostLookupThread(HostLookup lookup, std::string name);
    ~HostLookupThread();
    HostLookupThread(const HostLookupThread &) = delete;
    HostLookupThread &operator=(const HostLookupThread &) = delete;

    // An eventfd, readable from the answer on.
    int readyFd() const;
    bool answered() const;
    // Blocks up to limit for the answer; whether it is in.
    bool waitFor(std::chrono::milliseconds limit) const;
    // The answer; rethrows what the look-up threw. Only once answered.
    LookupResult result() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace net
