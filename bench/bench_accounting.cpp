// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// An unpaced loopback flood from a sender process into an endpoint whose read
// handler does next to nothing. Once the sender has ended and the queue has
// drained, every datagram sent must be counted once: received, dropped by the
// system, dropped as too long or ignored as empty. Exits non-zero otherwise.
#include "loopbacksender.h"
#include "net/udpserver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double SenderSeconds = 120;
constexpr auto DrainLimit = 10s; // with nothing counted meanwhile

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void print(const net::EndpointCounters &c)
{
    std::printf("received       %llu (%llu bytes)\n", (unsigned long long)c.received,
                (unsigned long long)c.receivedBytes);
    std::printf("dropped queue  %llu\n", (unsigned long long)c.droppedQueue);
    std::printf("dropped long   %llu\n", (unsigned long long)c.droppedLong);
    std::printf("ignored empty  %llu\n", (unsigned long long)c.ignoredEmpty);
    std::printf("receive errors %llu\n", (unsigned long long)c.receiveErrors);
    std::printf("sent           %llu (%llu bytes), failed %llu\n", (unsigned long long)c.sent,
                (unsigned long long)c.sentBytes, (unsigned long long)c.sendFailures);
    std::printf("dropped closing %llu\n", (unsigned long long)c.droppedClosing);
}

} // namespace

// Floods the endpoint and serves its hand-overs from this same thread until the counts cover what
// was sent or stop moving. The counters are then read on both sides of setActive(false), and three
// checks on them decide the exit code.
int main(int argc, char **argv)
{
    // Text that is not a number gives 0 from atol, so it and negative counts become 1.
    const long count = argc > 1 ? std::max(1L, std::atol(argv[1])) : 1000000;
    bench::LoopbackSender sender; // before any thread exists

    net::UdpServer server;
    unsigned long long handled = 0;
    server.setOnUDPRead([&handled](net::UdpServer &, const net::ReceivedDatagram &) { ++handled; });
    server.setActive(true);
    std::printf("%ld datagrams of %zu bytes, unpaced; receive queue %d bytes\n", count,
                bench::payloadOf(bench::Shape::Short).size(), server.receiveBufferSize());

    const auto start = Clock::now();
    sender.start({server.boundPort(), count, 0, SenderSeconds});
    // Stays -1 until the sender reports its total, so 0 is a real result.
    long sent = -1;
    double senderSeconds = 0;
    auto lastProgress = Clock::now();
    unsigned long long lastAccounted = 0;
    for (;;) {
        // The 20 ms timeout keeps the loop turning when nothing arrives, so the sender's report
        // and the drain limit are still looked at.
        pollfd watched{server.handOverFd(), POLLIN, 0};
        if (::poll(&watched, 1, 20) > 0)
            server.runPendingHandOver();
        // Once a total is in, the short circuit stops further polling and senderSeconds keeps its
        // first value.
        if (sent < 0 && (sent = sender.pollSent()) >= 0)
            senderSeconds = secondsSince(start);
        // Asking for the counts costs a system call: not after every hand-over.
        if (handled % 4096 != 0 && watched.revents != 0)
            continue;
        // Reached after a wait with no event, or when handled is a multiple of 4096, such as 8192.
        // A hand-over that steps past a multiple leaves the reading to a later pass.
        const unsigned long long accounted = server.counters().datagramsAccounted();
        if (accounted != lastAccounted) {
            lastAccounted = accounted;
            lastProgress = Clock::now();
        }
        // At least, not exactly: an overcount ends the loop too and then fails the equality check
        // below.
        if (sent >= 0 && accounted >= static_cast<unsigned long long>(sent))
            break;
        // Applies before the sender has reported as well; sent is then still -1 and the identity
        // fails.
        if (Clock::now() - lastProgress > DrainLimit)
            break;
    }
    const double drainedSeconds = secondsSince(start);
    // Taken before the stop, so that a count changed by closing shows up as a difference.
    const net::EndpointCounters atDrain = server.counters();
    server.setActive(false);
    const net::EndpointCounters atStop = server.counters();

    std::printf("sender: %ld sent in %.2f s (%.0f/s)\n", sent, senderSeconds,
                senderSeconds > 0 ? double(sent) / senderSeconds : 0.0);
    std::printf("drained after %.2f s; handler ran %llu times\n", drainedSeconds, handled);
    print(atStop);
    const bool identity =
        sent >= 0 && atStop.datagramsAccounted() == static_cast<unsigned long long>(sent);
    const bool stable = atStop == atDrain;
    // Empty datagrams reach the handler too: with 900 received, 5 empty and 95 dropped of 1000
    // sent, it must have run 905 times.
    const bool handedOver = handled == atStop.received + atStop.ignoredEmpty;
    std::printf("received + dropped queue + dropped long + ignored empty + dropped closing = %llu, "
                "sent %ld: %s\n",
                (unsigned long long)atStop.datagramsAccounted(), sent,
                identity ? "holds" : "FAILS");
    std::printf(
        "counts unchanged by Stop: %s; every datagram counted as received was handled: %s\n",
        stable ? "yes" : "NO", handedOver ? "yes" : "NO");
    return identity && stable && handedOver ? 0 : 1;
}
