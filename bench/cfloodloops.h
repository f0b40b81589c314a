// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once
// The C loops the receiving benchmarks are held against: a sendmmsg loop
// that floods 127.0.0.1 with 64-byte probes, and a recvmmsg loop that reads
// them on a socket opened as the endpoint opens its own.
#include "loopbackaddress.h"

#include "net/probe.h"
#include "net/udpserver.h"
#include "net/udpsocket.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

constexpr std::size_t FloodDatagramSize = 64;
constexpr std::size_t FloodBatch = 64;

inline std::uint64_t realTimeNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::uint64_t(now.tv_sec) * 1'000'000'000u + std::uint64_t(now.tv_nsec);
}

// Sends probes of FloodDatagramSize bytes to 127.0.0.1:port for seconds,
// perSecond a second on an absolute schedule (0: as fast as the socket takes
// them), in batches of sendmmsg. Returns how many went.
inline long sendmmsgFlood(std::uint16_t port, double seconds, long perSecond)
{
    using Clock = std::chrono::steady_clock;
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to = loopbackAddress(port);
    std::vector<std::string> datagrams(FloodBatch, std::string(FloodDatagramSize, '\0'));
    std::vector<iovec> bytes(FloodBatch);
    std::vector<mmsghdr> messages(FloodBatch);
    for (std::size_t i = 0; i < FloodBatch; ++i) {
        bytes[i] = {datagrams[i].data(), FloodDatagramSize};
        messages[i].msg_hdr.msg_name = &to;
        messages[i].msg_hdr.msg_namelen = sizeof to;
        messages[i].msg_hdr.msg_iov = &bytes[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    long sent = 0;
    for (auto now = start; now < end; now = Clock::now()) {
        std::size_t due = FloodBatch;
        if (perSecond > 0) {
            const double elapsed = std::chrono::duration<double>(now - start).count();
            const long owed = long(elapsed * double(perSecond)) - sent;
            if (owed <= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(20));
                continue;
            }
            due = std::min<std::size_t>(FloodBatch, std::size_t(owed));
        }
        const std::uint64_t stamp = realTimeNs();
        for (std::size_t i = 0; i < due; ++i)
            net::writeProbe(datagrams[i], {0xBE0C4, std::uint64_t(sent) + i, stamp});
        const int went = ::sendmmsg(socket, messages.data(), unsigned(due), 0);
        if (went > 0)
            sent += went;
    }
    ::close(socket);
    return sent;
}

// One receiver's run: what was sent and read over a flood of seconds.
struct FloodOutcome
{
    long sent = 0;
    long read = 0;
    double seconds = 0;
    double rate() const { return seconds > 0 ? double(read) / seconds : 0; }
    long lost() const { return sent - read; }
};

// Starts a flood of seconds to the port given and returns what waits for it
// to end and gives how many were sent.
using FloodFeed = std::function<std::function<long()>(std::uint16_t port)>;

// The reference: recvmmsg in batches on a socket opened as the endpoint
// opens its own, fed by feed, until nothing came for 500 ms.
inline FloodOutcome recvmmsgLoop(double seconds, const FloodFeed &feed)
{
    using Clock = std::chrono::steady_clock;
    const net::FileDescriptor socket = net::openBoundUdpSocket(0, net::RequestedReceiveBuffer);
    const timeval wait{0, 20000};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    constexpr std::size_t Slot = net::UdpServer::BufferSize;
    std::vector<char> buffers(FloodBatch * Slot);
    std::vector<iovec> bytes(FloodBatch);
    std::vector<mmsghdr> messages(FloodBatch);
    for (std::size_t i = 0; i < FloodBatch; ++i) {
        bytes[i] = {buffers.data() + i * Slot, Slot};
        messages[i].msg_hdr.msg_iov = &bytes[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    const std::function<long()> sentCount = feed(net::localPort(socket.get()));
    FloodOutcome outcome;
    auto last = Clock::now();
    for (;;) {
        const int got =
            ::recvmmsg(socket.get(), messages.data(), FloodBatch, MSG_WAITFORONE, nullptr);
        if (got > 0) {
            outcome.read += got;
            last = Clock::now();
        } else if (Clock::now() - last > std::chrono::milliseconds(500)) {
            break;
        }
    }
    outcome.sent = sentCount();
    outcome.seconds = seconds;
    return outcome;
}

} // namespace bench
