// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Helpers for endpoint tests: run hand-overs as the window's event loop does,
// and a plain UDP socket on 127.0.0.1 to talk to the endpoint.

#include "net/udpserver.h"
#include "net/udpsocket.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace testing {

using namespace std::chrono_literals;

// Runs hand-overs on the calling thread, the way the window's socket notifier
// does, until done() holds or limit has passed. Returns done().
template <typename Done>
bool runHandOversUntil(net::UdpServer &server, Done done, std::chrono::milliseconds limit = 5000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            return done();
        pollfd watched{server.handOverFd(), POLLIN, 0};
        if (::poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 50))) > 0)
            server.runPendingHandOver();
    }
    return true;
}

// Runs hand-overs for the whole of span.
inline void runHandOversFor(net::UdpServer &server, std::chrono::milliseconds span)
{
    runHandOversUntil(
        server, [] { return false; }, span);
}

// Whether fd becomes readable within wait.
inline bool readable(int fd, std::chrono::milliseconds wait)
{
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, static_cast<int>(wait.count())) > 0;
}

struct Received
{
    std::string data;
    std::uint32_t address = 0; // network order
    std::uint16_t port = 0;
};

// A UDP socket bound to 127.0.0.1 (at port, 0: the system chooses).
class LoopbackPeer
{
public:
    explicit LoopbackPeer(std::uint16_t port = 0)
        : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in local = to(port);
        m_bound = ::bind(m_fd.get(), reinterpret_cast<sockaddr *>(&local), sizeof local) == 0;
    }

    bool bound() const { return m_bound; }
    int fd() const { return m_fd.get(); }
    std::uint16_t port() const { return net::localPort(m_fd.get()); }

    // Sends to 127.0.0.1:port; returns false when the system refuses.
    bool sendTo(std::uint16_t port, std::string_view data) const
    {
        const sockaddr_in target = to(port);
        return ::sendto(m_fd.get(), data.data(), data.size(), 0,
                        reinterpret_cast<const sockaddr *>(&target), sizeof target)
            == static_cast<ssize_t>(data.size());
    }

    std::optional<Received> receive(std::chrono::milliseconds wait = 2000ms) const
    {
        if (!readable(m_fd.get(), wait))
            return std::nullopt;
        std::string buffer(65536, '\0');
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = ::recvfrom(m_fd.get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr *>(&from), &length);
        if (got < 0)
            return std::nullopt;
        buffer.resize(static_cast<std::size_t>(got));
        return Received{std::move(buffer), from.sin_addr.s_addr, ntohs(from.sin_port)};
    }

    static sockaddr_in to(std::uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }

private:
    net::FileDescriptor m_fd;
    bool m_bound = false;
};

// A UDP port that was free a moment ago (found by binding port 0).
inline std::uint16_t freePort()
{
    net::FileDescriptor probe = net::openBoundUdpSocket(0);
    return net::localPort(probe.get());
}

// Whether a UDP port can be bound on every local address right now.
inline bool portFree(std::uint16_t port)
{
    try {
        net::openBoundUdpSocket(port);
        return true;
    } catch (...) {
        return false;
    }
}

// Entries of a /proc directory, e.g. "/proc/self/fd" or "/proc/self/task".
inline int countEntries(const char *directory)
{
    int count = 0;
    if (DIR *listing = ::opendir(directory)) {
        while (const dirent *entry = ::readdir(listing))
            if (entry->d_name[0] != '.')
                ++count;
        ::closedir(listing);
    }
    return count;
}

} // namespace testing
