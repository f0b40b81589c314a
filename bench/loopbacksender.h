// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once
// A sender process for the window benches: forked before any thread or Qt
// object exists, it waits for orders on a pipe and sends datagrams of the
// ordered shape, from one or more sockets in turn, to 127.0.0.1 only. Every order is bounded by a count and a time limit; the
// process ends when the pipe closes or its parent dies.
#include "cfloodloops.h"
#include "loopbackaddress.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

enum class Shape {
    Short,      // 64 bytes of 'x'
    Full,       // 8192 bytes, every byte value
    LineFeeds,  // 8192 line feeds
    ShortLines, // 100 lines of 80 characters
    Random,     // 8192 random bytes, the same each time
};

inline std::string payloadOf(Shape shape)
{
    switch (shape) {
    case Shape::Short: return std::string(64, 'x');
    case Shape::Full: {
        std::string bytes(8192, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i);
        return bytes;
    }
    case Shape::LineFeeds: return std::string(8192, '\n');
    case Shape::ShortLines: {
        std::string lines;
        for (int i = 0; i < 100; ++i)
            lines += std::string(80, char('a' + i % 26)) + '\n';
        return lines;
    }
    case Shape::Random: {
        std::string bytes(8192, '\0');
        std::uint32_t state = 2463534242u; // xorshift32
        for (char &byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = static_cast<char>(state >> 24);
        }
        return bytes;
    }
    }
    return {};
}

struct SendOrder
{
    std::uint16_t port = 0;
    long count = 0;     // at most this many datagrams
    long perSecond = 0; // 0: as fast as the socket takes them
    double seconds = 0; // and for at most this long
    Shape shape = Shape::Short;
    int senders = 1; // sockets taking turns, each its own sender port
    // 64-byte probes from a C sendmmsg loop instead (count, shape and
    // senders do not apply)
    bool sendmmsgProbes = false;
};

class LoopbackSender
{
public:
    // Call before Application and before any thread is started.
    LoopbackSender()
    {
        int orders[2], results[2];
        if (::pipe2(orders, O_CLOEXEC) != 0 || ::pipe2(results, O_CLOEXEC) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        const pid_t parent = ::getpid();
        m_child = ::fork();
        if (m_child < 0) {
            std::perror("fork");
            std::exit(1);
        }
        if (m_child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(0);
            ::close(orders[1]);
            ::close(results[0]);
            serve(orders[0], results[1]);
            ::_exit(0);
        }
        ::close(orders[0]);
        ::close(results[1]);
        m_orders = orders[1];
        m_results = results[0];
    }

    ~LoopbackSender()
    {
        ::close(m_orders);
        ::close(m_results);
        int status = 0;
        ::waitpid(m_child, &status, 0);
    }

    void start(const SendOrder &order) { writeAll(m_orders, &order, sizeof order); }

    // The number sent by the last order, once it has finished; -1 before.
    long pollSent()
    {
        pollfd watched{m_results, POLLIN, 0};
        if (::poll(&watched, 1, 0) <= 0)
            return -1;
        long sent = 0;
        if (!readAll(m_results, &sent, sizeof sent))
            return 0;
        return sent;
    }

private:
    static bool readAll(int fd, void *data, std::size_t size)
    {
        auto *p = static_cast<char *>(data);
        while (size > 0) {
            const ssize_t n = ::read(fd, p, size);
            if (n <= 0)
                return false;
            p += n;
            size -= std::size_t(n);
        }
        return true;
    }

    static void writeAll(int fd, const void *data, std::size_t size)
    {
        const auto *p = static_cast<const char *>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd, p, size);
            if (n <= 0)
                return;
            p += n;
            size -= std::size_t(n);
        }
    }

    static void serve(int orders, int results)
    {
        using Clock = std::chrono::steady_clock;
        SendOrder order;
        while (readAll(orders, &order, sizeof order)) {
            if (order.sendmmsgProbes) {
                const long sent = sendmmsgFlood(order.port, order.seconds, order.perSecond);
                writeAll(results, &sent, sizeof sent);
                continue;
            }
            const std::string payload = payloadOf(order.shape);
            std::vector<int> sockets;
            for (int i = 0; i < std::max(1, order.senders); ++i)
                sockets.push_back(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
            const sockaddr_in to = loopbackAddress(order.port);
            const auto start = Clock::now();
            const auto deadline = start + std::chrono::duration<double>(order.seconds);
            const auto gap = order.perSecond > 0
                ? std::chrono::duration<double>(1.0 / double(order.perSecond))
                : std::chrono::duration<double>(0);
            long sent = 0;
            for (long i = 0; i < order.count; ++i) {
                const auto now = Clock::now();
                if (now >= deadline)
                    break;
                if (order.perSecond > 0) {
                    const auto due =
                        start + std::chrono::duration_cast<Clock::duration>(gap * double(i));
                    if (due > now)
                        std::this_thread::sleep_until(due);
                }
                const int socket = sockets[std::size_t(i) % sockets.size()];
                if (::sendto(socket, payload.data(), payload.size(), 0,
                             reinterpret_cast<const sockaddr *>(&to), sizeof to)
                    == ssize_t(payload.size()))
                    ++sent;
            }
            for (const int socket : sockets)
                ::close(socket);
            writeAll(results, &sent, sizeof sent);
        }
    }

    pid_t m_child = -1;
    int m_orders = -1;
    int m_results = -1;
};

// Resident memory figures of this process, in KiB (VmRSS, VmHWM).
inline long statusKiB(const char *field)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t fieldLength = std::char_traits<char>::length(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::char_traits<char>::compare(line, field, fieldLength) == 0
            && line[fieldLength] == ':') {
            value = std::atol(line + fieldLength + 1);
            break;
        }
    }
    std::fclose(status);
    return value;
}

} // namespace bench
