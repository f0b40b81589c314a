// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The automatic replies (echo, the per-sender limit at its default) under a
// flood of new senders: 10,000 a second, each a loopback address of its own
// (127.10.0.0 on, from a few dozen source ports) sending one datagram. Every
// 100 ms a newcomer, again from an address never seen before, sends one
// datagram and waits for its answer. Each newcomer must be answered within
// 100 ms; prints the figures and exits non-zero on a miss.
//
// Environment: NEWSENDERS_SECONDS, the flood's length (4 s);
// NEWSENDERS_RATE, new senders a second (10,000).
#include "loopbackaddress.h"
#include "core/autoreply.h"
#include "core/payloadencoder.h"
#include "core/replyrules.h"
#include "core/udpendpoint.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto AnswerGoal = 100ms;
constexpr auto NewcomerEvery = 100ms;
constexpr auto NewcomerPatience = 2s;
constexpr int FloodSockets = 32;

double numberFromEnvironment(const char *name, double otherwise)
{
    const char *text = std::getenv(name);
    return text && std::atof(text) > 0 ? std::atof(text) : otherwise;
}

// 127.a.b.c for the n-th address of a block starting at 127.first.0.0.
in_addr loopbackBlockAddress(int first, long n)
{
    in_addr address{};
    address.s_addr = htonl((127u << 24) + (std::uint32_t(first) << 16) + std::uint32_t(n));
    return address;
}

// One datagram from socket, from the given source address.
bool sendFrom(int socket, in_addr source, const sockaddr_in &to, const char *payload)
{
    iovec bytes{const_cast<char *>(payload), std::strlen(payload)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = const_cast<sockaddr_in *>(&to);
    message.msg_namelen = sizeof to;
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *detail = CMSG_FIRSTHDR(&message);
    detail->cmsg_level = IPPROTO_IP;
    detail->cmsg_type = IP_PKTINFO;
    detail->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst = source;
    std::memcpy(CMSG_DATA(detail), &info, sizeof info);
    return ::sendmsg(socket, &message, 0) >= 0;
}

// Sends rate new senders a second for seconds; the replies they get are
// read and let go. Returns how many were sent.
long flood(std::uint16_t port, double rate, double seconds, const std::atomic<bool> &stop)
{
    std::vector<int> sockets;
    for (int i = 0; i < FloodSockets; ++i)
        sockets.push_back(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const sockaddr_in to = loopbackAddress(port);
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(seconds * 1s);
    long sent = 0;
    char drain[64];
    while (!stop && Clock::now() < end) {
        const auto due = std::chrono::duration<double>(Clock::now() - start).count() * rate;
        for (; sent < long(due); ++sent)
            sendFrom(sockets[std::size_t(sent) % sockets.size()], loopbackBlockAddress(10, sent),
                     to, "flood");
        for (const int socket : sockets)
            while (::recv(socket, drain, sizeof drain, 0) > 0) { }
        std::this_thread::sleep_for(1ms);
    }
    for (const int socket : sockets)
        ::close(socket);
    return sent;
}

// A newcomer from an address never seen before: how long its answer took,
// or NewcomerPatience when none came.
Clock::duration newcomer(std::uint16_t port, long number)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const auto sentAt = Clock::now();
    Clock::duration took = NewcomerPatience;
    if (sendFrom(socket, loopbackBlockAddress(200, number), loopbackAddress(port), "newcomer")) {
        pollfd watched{socket, POLLIN, 0};
        const int waitMs = int(std::chrono::milliseconds(NewcomerPatience).count());
        if (::poll(&watched, 1, waitMs) > 0)
            took = Clock::now() - sentAt;
    }
    ::close(socket);
    return took;
}

// The system's load average over the last minute, as /proc/loadavg tells it.
double loadAverage()
{
    double load = -1;
    if (std::FILE *file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1;
        std::fclose(file);
    }
    return load;
}

double milliseconds(Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double rate = numberFromEnvironment("NEWSENDERS_RATE", 10000);
    const double seconds = numberFromEnvironment("NEWSENDERS_SECONDS", 4);

    UdpEndpoint endpoint;
    endpoint.setDefaultPort(0);
    endpoint.setActive(true);
    PayloadEncoder encoder;
    AutoReply replies(endpoint, encoder);
    replies.start(ReplyRules::echo());
    const std::uint16_t port = endpoint.boundPort();
    std::printf("echo on port %u, at most %d replies a second to each sender, %zu senders "
                "kept\n%.0f new senders a second for %.1f s; a newcomer every %lld ms\n",
                port, ReplyRules::echo().perSenderPerSecond, SenderRateLimit::MostSenders, rate,
                seconds, static_cast<long long>(NewcomerEvery.count()));

    std::atomic<bool> stop = false;
    long flooded = 0;
    std::vector<Clock::duration> waits;
    std::thread flooder([&] { flooded = flood(port, rate, seconds, stop); });
    std::thread newcomers([&] {
        // The flood has filled every place by the time the first one comes.
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 4));
        const long count =
            long(seconds * 3 / 4 / std::chrono::duration<double>(NewcomerEvery).count()) - 1;
        for (long n = 0; n < count; ++n) {
            const auto next = Clock::now() + NewcomerEvery;
            waits.push_back(newcomer(port, n));
            std::this_thread::sleep_until(next);
        }
        stop = true;
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    flooder.join();
    newcomers.join();
    const net::EndpointCounters counters = endpoint.counters();
    endpoint.setActive(false);

    std::vector<Clock::duration> sorted = waits;
    std::sort(sorted.begin(), sorted.end());
    const long missed = long(std::count_if(waits.begin(), waits.end(),
                                           [](Clock::duration each) { return each > AnswerGoal; }));
    std::printf("flood: %ld new senders sent, %llu datagrams received, %llu replies sent, "
                "%llu dropped by the system\n",
                flooded, static_cast<unsigned long long>(counters.received),
                static_cast<unsigned long long>(counters.sent),
                static_cast<unsigned long long>(counters.droppedQueue));
    if (sorted.empty()) {
        std::printf("no newcomer was sent\n");
        return 1;
    }
    std::printf("newcomers: %zu, answered within %lld ms: %zu; wait median %.2f ms, "
                "longest %.2f ms\n",
                waits.size(), static_cast<long long>(AnswerGoal.count()),
                waits.size() - std::size_t(missed), milliseconds(sorted[sorted.size() / 2]),
                milliseconds(sorted.back()));
    std::printf("load average %.2f on %u processors\n", loadAverage(),
                std::thread::hardware_concurrency());
    // Every datagram received was answered: the limit turned no one away.
    if (counters.sent < counters.received)
        std::printf("the limit turned %llu datagram(s) away\n",
                    static_cast<unsigned long long>(counters.received - counters.sent));
    if (counters.droppedQueue > 0)
        std::printf("the endpoint fell behind the flood (the system dropped what its queue "
                    "could not hold): the machine is too busy for the goal to tell\n");
    if (missed > 0) {
        std::printf("MISSED: %ld newcomer(s) waited longer than %lld ms (%s)\n", missed,
                    static_cast<long long>(AnswerGoal.count()),
                    sorted.back() >= NewcomerPatience ? "some never answered" : "all answered");
        return 1;
    }
    std::printf("goal met: every newcomer answered within %lld ms\n",
                static_cast<long long>(AnswerGoal.count()));
    return 0;
}
