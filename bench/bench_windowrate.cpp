// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The real window's read rate, headless, against a C recvmmsg loop in the
// same run, each fed by a C sendmmsg loop of 64-byte probes, unpaced: the
// loop, the window as is and the window with 测量 on take turns, each for a
// flood of at least 5 s, each after a second's rest, the window's two in
// turns first, and the medians of three are compared. The rate is
// what the endpoint read over the flood's length. The window must also keep
// answering (its longest event-loop stall is shown) and show some of what it
// read in the log. Exits non-zero when the window reads less than 0.8 of the
// loop's rate.
//
// The machine may be busy with other work: each figure comes with the load
// average at its time, and only the ratios within one run count.
//
// Environment: WINDOW_RATE_SECONDS, each flood's length (5).
#include "ui/application.h"
#include "cfloodloops.h"
#include "countedform.h"
#include "loopbacksender.h"
#include "tickloop.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Repetitions = 3;
constexpr qint64 QuietMs = 500;

// The system's load averages over 1, 5 and 15 minutes.
std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The calling thread's processor time, in microseconds.
double threadCpuUs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

struct WindowOutcome
{
    bench::FloodOutcome flood;
    qint64 worstStallMs = 0;
    int logLines = 0;
    // The window's thread's processor time a datagram read, while the flood
    // lasted: what the window takes from the reading, whatever else the
    // machine does.
    double cpuUsPerDatagram = 0;
};

// One flood read by the window: opens the endpoint, has the sender flood it,
// waits until the count stands still for QuietMs after the sender is done,
// and closes it again.
WindowOutcome windowRun(CountedForm &form, bench::LoopbackSender &sender, double seconds)
{
    UdpEndpoint &endpoint = form.features().endpoint;
    const std::uint64_t before = endpoint.counters().received;
    form.localPortEdit->setText(QStringLiteral("0"));
    form.startButton->click();
    const std::uint16_t port = endpoint.boundPort();
    if (port == 0) {
        std::printf("the endpoint did not open\n");
        std::exit(1);
    }
    bench::SendOrder order;
    order.port = port;
    order.seconds = seconds;
    order.sendmmsgProbes = true;

    WindowOutcome outcome;
    outcome.flood.sent = -1;
    qint64 lastChange = 0;
    std::uint64_t lastCount = before;
    const double cpuBefore = threadCpuUs();
    sender.start(order);
    bench::runTicks([&](qint64 now, qint64 late) {
        outcome.worstStallMs = std::max(outcome.worstStallMs, late);
        const std::uint64_t count = endpoint.counters().received;
        if (count != lastCount) {
            lastCount = count;
            lastChange = now;
        }
        if (outcome.flood.sent < 0)
            outcome.flood.sent = sender.pollSent();
        return outcome.flood.sent < 0 || now - lastChange <= QuietMs;
    });

    const double cpuSpent = threadCpuUs() - cpuBefore;
    form.stopButton->click();
    form.showReceived();
    outcome.flood.read = long(endpoint.counters().received - before);
    outcome.cpuUsPerDatagram = outcome.flood.read > 0 ? cpuSpent / double(outcome.flood.read) : 0;
    outcome.flood.seconds = seconds;
    outcome.logLines = form.receiveLog->document()->blockCount() - 1;
    form.clearLogButton->click();
    form.clearPeersButton->click();
    QCoreApplication::processEvents();
    return outcome;
}

// Each run starts from a window that has had a second to handle what the
// last one left: the first run after another sat in the loop ran slower.
void settle()
{
    bench::runTicks([](qint64 now, qint64) { return now < 1000; });
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printRun(const char *who, const bench::FloodOutcome &flood)
{
    std::printf("    %-18s %9.0f/s, read %ld of %ld (load %s)\n", who, flood.rate(), flood.read,
                flood.sent, loadAverage().c_str());
}

bool goal(const char *what, double ratio, double least)
{
    const bool met = ratio >= least;
    std::printf("  %-40s %.2f of the loop's rate, at least %.2f: %s\n", what, ratio, least,
                met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = qEnvironmentVariableIsSet("WINDOW_RATE_SECONDS")
        ? std::max(1.0, qEnvironmentVariable("WINDOW_RATE_SECONDS").toDouble())
        : 5.0;
    bench::LoopbackSender sender; // before any thread exists
    Application app(argc, argv);
    CountedForm form;

    std::printf("== 64-byte probes from a C sendmmsg loop, unpaced, %.1f s each, medians of %d\n",
                seconds, Repetitions);
    const bench::FloodFeed feed = [&](std::uint16_t port) {
        bench::SendOrder order;
        order.port = port;
        order.seconds = seconds;
        order.sendmmsgProbes = true;
        sender.start(order);
        return std::function<long()>([&] {
            long sent = -1;
            while ((sent = sender.pollSent()) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return sent;
        });
    };
    std::vector<double> loopRates, plainRates, measuringRates, plainCpu, measuringCpu;
    bool stalled = false, shown = true;
    for (int i = 0; i < Repetitions; ++i) {
        std::printf("  run %d\n", i + 1);
        settle();
        const bench::FloodOutcome loop = bench::recvmmsgLoop(seconds, feed);
        printRun("recvmmsg loop", loop);
        loopRates.push_back(loop.rate());
        // The window's two runs take turns at going first.
        for (const bool measuring : {i % 2 == 1, i % 2 == 0}) {
            settle();
            form.features().measure.setOn(measuring);
            const WindowOutcome window = windowRun(form, sender, seconds);
            printRun(measuring ? "window measuring" : "window", window.flood);
            std::printf("    %-18s longest stall %lld ms, %d log lines shown, %.2f us of the "
                        "window's thread a datagram\n",
                        "", static_cast<long long>(window.worstStallMs), window.logLines,
                        window.cpuUsPerDatagram);
            (measuring ? measuringCpu : plainCpu).push_back(window.cpuUsPerDatagram);
            (measuring ? measuringRates : plainRates).push_back(window.flood.rate());
            stalled |= window.worstStallMs > 1000;
            shown &= window.logLines > 0;
        }
        form.features().measure.setOn(false);
    }
    const double loopRate = median(loopRates);
    std::printf("\n  medians: loop %.0f/s, window %.0f/s, window measuring %.0f/s (load %s)\n",
                loopRate, median(plainRates), median(measuringRates), loadAverage().c_str());
    std::printf("  the window's thread a datagram (medians): %.2f us, measuring %.2f us\n",
                median(plainCpu), median(measuringCpu));
    bool met = goal("the window", median(plainRates) / loopRate, 0.8);
    met &= goal("the window measuring (测量 on)", median(measuringRates) / loopRate, 0.8);
    std::printf("  %-40s %s\n", "the window answered within 1 s throughout",
                stalled ? "MISSED" : "met");
    std::printf("  %-40s %s\n", "the log showed datagrams", shown ? "met" : "MISSED");
    met &= !stalled && shown;
    std::printf("\n%s\n", met ? "every goal met" : "a goal was MISSED");
    return met ? 0 : 1;
}
