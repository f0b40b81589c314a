// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The paced load against references run here: a C sendmmsg loop and
// iperf3 -u -b 0, datagrams a second, medians of three, 64 and 1400 bytes
// (against the C loop, the median of three ratios of runs side by side).
// Goals: a paced load within 1% of its rate wherever the C loop reaches that
// rate; unpaced, at least 0.9 of the C loop and at least iperf3's rate. All
// sends go to a socket on 127.0.0.1 that nobody reads (the system drops what
// its queue cannot hold). Exits 1 on a missed goal.
#include "loopbackaddress.h"
#include "net/loadsender.h"
#include "net/udpsocket.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds UnpacedSpan = 1000ms;
constexpr std::chrono::milliseconds PacedSpan = 600ms;
constexpr int Repetitions = 3;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Datagrams a second a plain sendmmsg loop sends of size bytes over span.
double cLoopRate(std::uint16_t port, std::size_t size, std::chrono::milliseconds span)
{
    const net::FileDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in to = loopbackAddress(port);
    constexpr std::size_t Batch = 64;
    std::vector<char> payload(size, 'x');
    std::array<iovec, Batch> vectors{};
    std::array<mmsghdr, Batch> messages{};
    for (std::size_t i = 0; i < Batch; ++i) {
        vectors[i] = {payload.data(), size};
        messages[i].msg_hdr.msg_name = &to;
        messages[i].msg_hdr.msg_namelen = sizeof to;
        messages[i].msg_hdr.msg_iov = &vectors[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    std::uint64_t sent = 0;
    const Clock::time_point start = Clock::now();
    Clock::time_point now = start;
    while (now - start < span) {
        const int done = ::sendmmsg(socket.get(), messages.data(), Batch, 0);
        if (done > 0)
            sent += std::uint64_t(done);
        now = Clock::now();
    }
    return double(sent) / std::chrono::duration<double>(now - start).count();
}

// The load's achieved rate for perSecond (0: unpaced) over span.
double loadRate(std::uint16_t port, std::size_t size, std::uint64_t perSecond,
                std::chrono::milliseconds span)
{
    const net::FileDescriptor socket = net::openBoundUdpSocket(0);
    net::LoadPlan plan;
    plan.perSecond = perSecond;
    plan.smallest = plan.largest = size;
    plan.duration = span;
    net::LoadSender load(socket.get(), net::SocketAddress(net::Ipv4Address{{127, 0, 0, 1}}, port),
                         plan);
    while (load.progress().running)
        std::this_thread::sleep_for(10ms);
    return load.progress().achievedPerSecond();
}

// iperf3 -u -b 0's datagrams a second as its client sent them; 0 when it
// did not run.
double iperfRate(std::uint16_t port, std::size_t size)
{
    const std::string portText = std::to_string(port);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char *server[] = {const_cast<char *>("iperf3"),
                      const_cast<char *>("-s"),
                      const_cast<char *>("-1"),
                      const_cast<char *>("-p"),
                      const_cast<char *>(portText.c_str()),
                      nullptr};
    pid_t serverPid = -1;
    const int spawned = posix_spawnp(&serverPid, "iperf3", &quiet, nullptr, server, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return 0;
    std::this_thread::sleep_for(300ms);
    const std::string command = "iperf3 -u -b 0 -t 1 --json -c 127.0.0.1 -p " + portText + " -l "
        + std::to_string(size) + " 2>/dev/null";
    std::string report;
    if (std::FILE *client = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, client)) > 0)
            report.append(buffer, got);
        ::pclose(client);
    }
    ::kill(serverPid, SIGTERM);
    ::waitpid(serverPid, nullptr, 0);
    const std::size_t sent = report.find("\"sum_sent\"");
    if (sent == std::string::npos)
        return 0;
    const auto number = [&](const char *key) {
        const std::size_t at = report.find(key, sent);
        return at == std::string::npos ? 0.0 : std::atof(report.c_str() + report.find(':', at) + 1);
    };
    const double seconds = number("\"seconds\"");
    return seconds > 0 ? number("\"packets\"") / seconds : 0;
}

struct Unpaced
{
    double cLoop;
    double load;
    double iperf;
    double ofCLoop; // the median of the ratios of runs side by side
};

// Each repetition runs the three back to back, so that other work on the
// machine weighs on each alike; the C loop and the load take turns going
// first.
Unpaced unpacedRates(std::uint16_t sink, std::size_t size)
{
    std::vector<double> cLoop, load, iperf, ratios;
    for (int i = 0; i < Repetitions; ++i) {
        const bool loadFirst = i % 2 == 1;
        if (loadFirst)
            load.push_back(loadRate(sink, size, 0, UnpacedSpan));
        cLoop.push_back(cLoopRate(sink, size, UnpacedSpan));
        if (!loadFirst)
            load.push_back(loadRate(sink, size, 0, UnpacedSpan));
        ratios.push_back(load.back() / cLoop.back());
        iperf.push_back(iperfRate(std::uint16_t(sink + 1), size));
    }
    return {median(cLoop), median(load), median(iperf), median(ratios)};
}

} // namespace

int main()
{
    // The sink: bound, never read.
    const net::FileDescriptor sink = net::openBoundUdpSocket(0);
    const std::uint16_t port = net::localPort(sink.get());
    bool met = true;
    for (const std::size_t size : {std::size_t(64), std::size_t(1400)}) {
        const Unpaced unpaced = unpacedRates(port, size);
        const bool overC = unpaced.ofCLoop >= 0.9;
        const bool overIperf = unpaced.load >= unpaced.iperf;
        std::printf("%5zu bytes unpaced: load %.0f/s, C sendmmsg loop %.0f/s (%.2f, goal 0.90 %s), "
                    "iperf3 %.0f/s (%.2f, goal 1.00 %s)\n",
                    size, unpaced.load, unpaced.cLoop, unpaced.ofCLoop, overC ? "met" : "MISSED",
                    unpaced.iperf, unpaced.iperf > 0 ? unpaced.load / unpaced.iperf : 0.0,
                    overIperf ? "met" : "MISSED");
        met = met && overC && overIperf;
        for (const std::uint64_t rate : {1000u, 10000u, 100000u, 500000u}) {
            std::vector<double> achieved;
            for (int i = 0; i < Repetitions; ++i)
                achieved.push_back(loadRate(port, size, rate, PacedSpan));
            const double got = median(achieved);
            const double error = std::abs(got - double(rate)) / double(rate);
            const bool judged = unpaced.cLoop >= double(rate);
            const bool within = error <= 0.01;
            std::printf("%5zu bytes at %7llu/s: achieved %.0f/s (%+.2f%%) %s\n", size,
                        static_cast<unsigned long long>(rate), got,
                        100 * (got - double(rate)) / double(rate),
                        !judged      ? "(beyond the C loop: not judged)"
                            : within ? "met"
                                     : "MISSED");
            met = met && (!judged || within);
        }
    }
    std::printf("%s\n", met ? "all goals met" : "a goal was missed");
    return met ? 0 : 1;
}
