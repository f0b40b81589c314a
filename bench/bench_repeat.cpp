// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Times a repeat: 1000 beats at 10 ms, each sending a datagram over loopback
// and every tenth busy for 2 ms; then a run in which one beat's work takes
// 35 ms, to show the schedule resuming without a burst.
// Exits non-zero when the 1000 beats do not end at 9.99 s +/- one interval,
// or when beats crowd together after the long one.
#include "loopbackaddress.h"
#include "core/repeattimer.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int IntervalMs = 10;

double milliseconds(Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

void busyFor(Clock::duration span)
{
    const auto until = Clock::now() + span;
    while (Clock::now() < until) { }
}

// A socket on 127.0.0.1 that takes the beats' datagrams, and one that sends them.
class LoopbackPair
{
public:
    LoopbackPair()
        : m_receiver(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
        , m_sender(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        m_address = loopbackAddress();
        socklen_t size = sizeof m_address;
        if (m_receiver < 0 || m_sender < 0
            || ::bind(m_receiver, reinterpret_cast<sockaddr *>(&m_address), size) != 0
            || ::getsockname(m_receiver, reinterpret_cast<sockaddr *>(&m_address), &size) != 0) {
            std::perror("loopback socket");
            std::exit(1);
        }
    }
    ~LoopbackPair()
    {
        ::close(m_receiver);
        ::close(m_sender);
    }
    LoopbackPair(const LoopbackPair &) = delete;
    LoopbackPair &operator=(const LoopbackPair &) = delete;

    // Sends one datagram and takes in whatever has arrived.
    void exchange()
    {
        const char payload[64] = "repeat";
        ::sendto(m_sender, payload, sizeof payload, 0,
                 reinterpret_cast<const sockaddr *>(&m_address), sizeof m_address);
        char buffer[64];
        while (::recv(m_receiver, buffer, sizeof buffer, 0) > 0)
            ++m_received;
    }
    long received() const { return m_received; }

private:
    int m_receiver;
    int m_sender;
    sockaddr_in m_address{};
    long m_received = 0;
};

struct Run
{
    Clock::time_point start;
    std::vector<Clock::time_point> beats;
    Clock::time_point finished;
};

// Runs the event loop for one repeat; work(index) is each beat's work.
template <typename Work>
Run runRepeat(QCoreApplication &app, qint64 count, Work work)
{
    Run run;
    run.beats.reserve(std::size_t(count));
    RepeatTimer timer;
    QObject::connect(&timer, &RepeatTimer::beat, [&](qint64 index) {
        run.beats.push_back(Clock::now());
        work(index);
    });
    QObject::connect(&timer, &RepeatTimer::finished, [&] {
        run.finished = Clock::now();
        app.quit();
    });
    run.start = Clock::now();
    timer.start(IntervalMs, count);
    app.exec();
    return run;
}

// The schedule point a beat stands for: the last one at or before it.
qint64 pointOf(const Run &run, Clock::time_point beat)
{
    return qint64(std::floor(milliseconds(beat - run.start) / IntervalMs));
}

// Lateness of each beat behind its schedule point.
std::vector<double> latenesses(const Run &run)
{
    std::vector<double> late;
    for (const Clock::time_point beat : run.beats)
        late.push_back(milliseconds(beat - run.start) - double(pointOf(run, beat)) * IntervalMs);
    return late;
}

bool steadyRun(QCoreApplication &app)
{
    constexpr qint64 Beats = 1000;
    LoopbackPair loopback;
    const Run run = runRepeat(app, Beats, [&](qint64 index) {
        loopback.exchange();
        if (index % 10 == 9)
            busyFor(2ms);
    });

    const std::vector<double> late = latenesses(run);
    const double total = milliseconds(run.beats.back() - run.start) / 1000.0;
    const double mean = std::accumulate(late.begin(), late.end(), 0.0) / double(late.size());
    std::vector<double> sorted = late;
    std::sort(sorted.begin(), sorted.end());
    const double goal = double(Beats - 1) * IntervalMs / 1000.0;
    const bool met = std::abs(total - goal) <= IntervalMs / 1000.0;
    std::printf("%lld beats at %d ms, each sending 64 bytes over loopback, every 10th busy 2 ms\n",
                static_cast<long long>(Beats), IntervalMs);
    std::printf("  first to last beat  %.4f s (goal %.2f s +/- %d ms): %s\n", total, goal,
                IntervalMs, met ? "met" : "MISSED");
    std::printf("  start to finished   %.4f s\n", milliseconds(run.finished - run.start) / 1000.0);
    std::printf("  lateness  mean %.3f ms  median %.3f ms  p99 %.3f ms  worst %.3f ms\n", mean,
                sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100], sorted.back());
    std::printf("  points skipped      %lld\n",
                static_cast<long long>(pointOf(run, run.beats.back()) - (Beats - 1)));
    std::printf("  datagrams received  %ld\n", loopback.received());
    return met;
}

bool longBeatRun(QCoreApplication &app)
{
    constexpr qint64 Beats = 30;
    constexpr qint64 LongBeat = 10;
    const Run run = runRepeat(app, Beats, [&](qint64 index) {
        if (index == LongBeat)
            busyFor(35ms);
    });

    std::printf("%lld beats at %d ms, beat %lld busy 35 ms\n", static_cast<long long>(Beats),
                IntervalMs, static_cast<long long>(LongBeat));
    std::printf("  beat   at (ms)   point   gap (ms)\n");
    bool burst = false;
    for (std::size_t k = LongBeat - 2; k < LongBeat + 8; ++k) {
        const double at = milliseconds(run.beats[k] - run.start);
        const double gap = milliseconds(run.beats[k] - run.beats[k - 1]);
        std::printf("  %4zu  %8.3f   %5lld   %8.3f\n", k, at,
                    static_cast<long long>(pointOf(run, run.beats[k])), gap);
        if (k > LongBeat && gap < IntervalMs / 2.0)
            burst = true;
    }
    // The long beat's work outlasts points 11 to 13; the next beat is point 14.
    const double resumedAt = milliseconds(run.beats[LongBeat + 1] - run.start);
    const bool onSchedule =
        resumedAt >= (LongBeat + 4) * IntervalMs && resumedAt < (LongBeat + 5) * IntervalMs;
    std::printf("  resumed at point 14 (140 ms): %s; burst after the long beat: %s\n",
                onSchedule ? "yes" : "NO", burst ? "YES" : "no");
    return onSchedule && !burst;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool steady = steadyRun(app);
    const bool resumed = longBeatRun(app);
    return steady && resumed ? 0 : 1;
}
