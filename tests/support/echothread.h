// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "loopback.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace testing {

// A plain echo on a loopback port of its own, on its own thread: it answers
// each datagram copies(datagram) times (0: drops it), once by default.
class EchoThread
{
public:
    using Copies = std::function<int(const std::string &datagram)>;

    explicit EchoThread(Copies copies = [](const std::string &) { return 1; })
        : m_thread([this, copies = std::move(copies)] {
            while (!m_stop) {
                const std::optional<Received> got = m_peer.receive(std::chrono::milliseconds(20));
                if (!got)
                    continue;
                for (int i = copies(got->data); i > 0; --i)
                    m_peer.sendTo(got->port, got->data);
            }
        })
    {
    }
    ~EchoThread()
    {
        m_stop = true;
        m_thread.join();
    }
    EchoThread(const EchoThread &) = delete;
    EchoThread &operator=(const EchoThread &) = delete;

    std::uint16_t port() const { return m_peer.port(); }

private:
    LoopbackPeer m_peer;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace testing
