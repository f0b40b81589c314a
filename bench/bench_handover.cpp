// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// How many datagrams per second the main thread can take through the
// hand-over, while a sender thread blasts small datagrams over loopback.
#include "loopbackaddress.h"
#include "net/udpserver.h"
#include "net/udpsocket.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t PayloadSize = 64;
constexpr auto TimeLimit = 30s;

} // namespace

int main(int argc, char **argv)
{
    const long count = argc > 1 ? std::max(1L, std::atol(argv[1])) : 200000;

    net::UdpServer server;
    long handled = 0;
    server.setOnUDPRead([&handled](net::UdpServer &, const net::ReceivedDatagram &datagram) {
        if (datagram.payload.size() == PayloadSize)
            ++handled;
    });
    server.setActive(true);
    const std::uint16_t port = server.boundPort();

    std::atomic<long> sent = 0;
    std::atomic<bool> done = false;
    const auto start = Clock::now();
    std::thread sender([&] {
        net::FileDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const sockaddr_in to = loopbackAddress(port);
        const std::string payload(PayloadSize, 'x');
        const auto deadline = start + TimeLimit;
        long i = 0;
        for (; i < count && Clock::now() < deadline; ++i)
            ::sendto(socket.get(), payload.data(), payload.size(), 0,
                     reinterpret_cast<const sockaddr *>(&to), sizeof to);
        sent = i;
        done = true;
    });

    // The main thread: run hand-overs as the window's notifier would, until
    // every datagram is in or nothing has come for a while after the sender ended.
    auto lastArrival = Clock::now();
    while (Clock::now() - start < TimeLimit) {
        pollfd watched{server.handOverFd(), POLLIN, 0};
        if (::poll(&watched, 1, 50) > 0) {
            const long before = handled;
            server.runPendingHandOver();
            if (handled != before)
                lastArrival = Clock::now();
        }
        if (done && (handled >= sent || Clock::now() - lastArrival > 300ms))
            break;
    }
    const double seconds = std::chrono::duration<double>(lastArrival - start).count();
    sender.join();
    server.setActive(false);

    std::printf("receive queue granted: %d bytes\n", [] {
        net::UdpServer probe;
        probe.setActive(true);
        return probe.receiveBufferSize();
    }());
    std::printf("sent %ld datagrams of %zu bytes\n", sent.load(), PayloadSize);
    std::printf("handled %ld in %.3f s: %.0f datagrams/s\n", handled, seconds,
                seconds > 0 ? double(handled) / seconds : 0.0);
    std::printf("lost %ld (%.2f%%)\n", sent - handled,
                sent > 0 ? 100.0 * double(sent - handled) / double(sent) : 0.0);
    return 0;
}
