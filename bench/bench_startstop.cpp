// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Times opening and closing the endpoint on loopback, cycle after cycle.
#include "net/udpserver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration span)
{
    // A double count keeps the fraction: 1500 ns gives 1.5.
    return std::chrono::duration<double, std::micro>(span).count();
}

// Sorts its own copy, which must not be empty. For 500 times the median is index 250, the upper of
// the middle two.
void report(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-6s median %9.1f us   worst %9.1f us\n", what, times[times.size() / 2],
                times.back());
}

} // namespace

int main(int argc, char **argv)
{
    // atoi gives 0 for text that is no number, which max raises to 1, so report() has at least one
    // time.
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    net::UdpServer server;
    std::vector<double> openTimes;
    std::vector<double> closeTimes;
    openTimes.reserve(std::size_t(cycles));
    closeTimes.reserve(std::size_t(cycles));
    for (int i = 0; i < cycles; ++i) {
        const auto start = Clock::now();
        server.setActive(true);
        // One reading ends the opening and starts the closing; the results are stored only after
        // the last reading, outside both spans.
        const auto opened = Clock::now();
        server.setActive(false);
        const auto closed = Clock::now();
        openTimes.push_back(microseconds(opened - start));
        closeTimes.push_back(microseconds(closed - opened));
    }
    std::printf("%d open/close cycles on loopback (port of the system's choosing)\n", cycles);
    report("open", openTimes);
    report("close", closeTimes);
    return 0;
}
