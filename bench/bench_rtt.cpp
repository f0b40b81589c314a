// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// --rtt on loopback against a plain C echo loop (a thread of this benchmark)
// and against this program's --echo, beside a reference ping-pong written in
// C: a blocking sendto/recvfrom loop on one thread, at the same rate and
// size, against the same two echoes. Prints the round trips' min, p50, p90,
// p99 and max of each, medians of three runs, and the ratio of --rtt's p50
// to the reference's.
//
// The goal: --rtt's p50 against the C echo at most 3 times the reference's
// plus 50 µs. --rtt stamps a probe as its batch is handed to the kernel and
// its echo with the kernel's arrival time, so a thread's wake-up on either
// side is not in its figure; what may show is the load thread's pacing and
// a socket shared with the listener. The reference is the least a user-space
// ping costs; on a busy 2-core machine a wake-up costs tens of µs at random,
// which the 50 µs absorbs at loopback's round trips of 20-60 µs, and 3 times
// bounds any cost that grows with the round trip. Exits non-zero when missed.
//
// Environment: TAMSELUDP_PROGRAM, the program (else found beside the
// benchmarks); RTT_RATE, probes a second (50: --echo answers a sender at
// most 100 a second after a first burst, and a paced run at 100 crosses
// that limit by its jitter); RTT_COUNT, probes a run (250).
#include "loopbackaddress.h"
#include "spawnedprogram.h"

#include "net/filedescriptor.h"
#include "net/udpsocket.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t DatagramSize = 64;
constexpr int Repetitions = 3;

// min, p50, p90, p99, max in µs; lost echoes.
struct RoundTrips
{
    std::array<double, 5> us{};
    long lost = 0;
    bool valid = false;
};

void setReceiveTimeout(int socket, std::chrono::milliseconds wait)
{
    const timeval limit{time_t(wait.count() / 1000), suseconds_t(wait.count() % 1000 * 1000)};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

// A plain C echo: one thread, blocking recvfrom and sendto.
class PlainEcho
{
public:
    PlainEcho()
        : m_socket(net::openBoundUdpSocket(0))
        , m_thread([this] { run(); })
    {
    }
    ~PlainEcho()
    {
        m_stop = true;
        m_thread.join();
    }
    std::uint16_t port() const { return net::localPort(m_socket.get()); }

private:
    void run()
    {
        const int socket = m_socket.get();
        ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) & ~O_NONBLOCK);
        setReceiveTimeout(socket, 100ms);
        char buffer[65536];
        while (!m_stop) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t got = ::recvfrom(socket, buffer, sizeof buffer, 0,
                                           reinterpret_cast<sockaddr *>(&from), &length);
            if (got >= 0)
                ::sendto(socket, buffer, std::size_t(got), 0, reinterpret_cast<sockaddr *>(&from),
                         length);
        }
    }

    net::FileDescriptor m_socket;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::uint64_t monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1'000'000'000u + std::uint64_t(now.tv_nsec);
}

// Nearest rank, as ping tells them.
RoundTrips figuresOf(std::vector<double> us, long lost)
{
    RoundTrips figures;
    figures.lost = lost;
    if (us.empty())
        return figures;
    std::sort(us.begin(), us.end());
    const auto rank = [&](double fraction) {
        const auto at = std::size_t(std::ceil(fraction * double(us.size())));
        return us[std::clamp<std::size_t>(at, 1, us.size()) - 1];
    };
    figures.us = {us.front(), rank(0.5), rank(0.9), rank(0.99), us.back()};
    figures.valid = true;
    return figures;
}

// The reference: each probe sent on an absolute schedule, then its echo
// awaited in recvfrom on the same thread.
RoundTrips referencePingPong(std::uint16_t port, long perSecond, long count)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    setReceiveTimeout(socket, 1000ms);
    const sockaddr_in to = loopbackAddress(port);
    std::vector<double> us;
    long lost = 0;
    char datagram[DatagramSize] = {};
    char echo[65536];
    const std::uint64_t start = monotonicNs();
    for (long sequence = 0; sequence < count; ++sequence) {
        const std::uint64_t due = start + std::uint64_t(sequence) * 1'000'000'000u / perSecond;
        const timespec at{time_t(due / 1'000'000'000u), long(due % 1'000'000'000u)};
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        std::memcpy(datagram, &sequence, sizeof sequence);
        const std::uint64_t sentNs = monotonicNs();
        ::sendto(socket, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr *>(&to),
                 sizeof to);
        bool matched = false;
        while (!matched) {
            const ssize_t got = ::recv(socket, echo, sizeof echo, 0);
            if (got < 0)
                break;
            long echoed = -1;
            std::memcpy(&echoed, echo, sizeof echoed);
            matched = got == ssize_t(DatagramSize) && echoed == sequence;
        }
        if (matched)
            us.push_back(double(monotonicNs() - sentNs) / 1000);
        else
            ++lost;
    }
    ::close(socket);
    return figuresOf(std::move(us), lost);
}

// This program's --echo, for as long as it stands.
class ProgramEcho
{
public:
    ProgramEcho()
        : m_port(net::localPort(net::openBoundUdpSocket(0).get()))
        , m_child(
              spawn({programPath(), QStringLiteral("-n"), QStringLiteral("-l"),
                     QString::number(m_port), QStringLiteral("--echo"), QStringLiteral("--quiet")},
                    QStringLiteral("/dev/null"), QStringLiteral("/dev/null")))
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!portBound(m_port) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
    }
    ~ProgramEcho()
    {
        ::kill(m_child, SIGTERM);
        ::waitpid(m_child, nullptr, 0);
    }
    std::uint16_t port() const { return m_port; }

private:
    std::uint16_t m_port;
    pid_t m_child;
};

// --rtt's JSON summary, its last line.
RoundTrips programRoundTrips(std::uint16_t port, long perSecond, long count)
{
    const QString out = QStringLiteral("/tmp/bench_rtt.%1.out").arg(::getpid());
    const pid_t child =
        spawn({programPath(), QStringLiteral("-n"), QStringLiteral("--to"),
               QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--rtt"),
               QStringLiteral("--rate"), QString::number(perSecond), QStringLiteral("--count"),
               QString::number(count), QStringLiteral("--report"), QStringLiteral("json")},
              out, QStringLiteral("/dev/null"));
    ::waitpid(child, nullptr, 0);
    QFile file(out);
    QByteArray last;
    if (file.open(QIODevice::ReadOnly))
        last = file.readAll().trimmed().split('\n').constLast();
    QFile::remove(out);
    const QJsonObject summary = QJsonDocument::fromJson(last).object();
    RoundTrips figures;
    const QJsonObject rtt = summary.value(QStringLiteral("rtt_us")).toObject();
    const std::array<const char *, 5> keys{"min", "p50", "p90", "p99", "max"};
    for (std::size_t i = 0; i < keys.size(); ++i)
        figures.us[i] = rtt.value(QLatin1StringView(keys[i])).toDouble(-1);
    figures.lost = summary.value(QStringLiteral("lost")).toInteger(-1);
    figures.valid = summary.value(QStringLiteral("type")).toString() == QStringLiteral("summary")
        && figures.us[1] > 0;
    return figures;
}

// Each figure's median over the runs; lost, the most of any run.
RoundTrips mediansOf(const std::vector<RoundTrips> &runs)
{
    RoundTrips medians;
    medians.valid =
        std::all_of(runs.begin(), runs.end(), [](const auto &run) { return run.valid; });
    for (std::size_t i = 0; i < medians.us.size(); ++i) {
        std::vector<double> each;
        for (const RoundTrips &run : runs)
            each.push_back(run.us[i]);
        std::sort(each.begin(), each.end());
        medians.us[i] = each[each.size() / 2];
    }
    for (const RoundTrips &run : runs)
        medians.lost = std::max(medians.lost, run.lost);
    return medians;
}

void print(const char *what, const RoundTrips &figures)
{
    std::printf("  %-34s min/p50/p90/p99/max = %.1f/%.1f/%.1f/%.1f/%.1f µs, lost %ld%s\n", what,
                figures.us[0], figures.us[1], figures.us[2], figures.us[3], figures.us[4],
                figures.lost, figures.valid ? "" : " (INVALID)");
}

bool goal(const QString &what, bool met)
{
    std::printf("  %-66s %s\n", qPrintable(what), met ? "met" : "MISSED");
    return met;
}

long environmentNumber(const char *name, long fallback)
{
    bool ok = false;
    const long value = qEnvironmentVariable(name).toLong(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

int main()
{
    ::signal(SIGPIPE, SIG_IGN);
    const long perSecond = environmentNumber("RTT_RATE", 50);
    const long count = environmentNumber("RTT_COUNT", 250);
    std::printf("program: %s\n", qPrintable(programPath()));
    std::printf("\n== %ld-byte probes on loopback, %ld a second, %ld a run, medians of %d\n",
                long(DatagramSize), perSecond, count, Repetitions);
    PlainEcho plainEcho;
    ProgramEcho programEcho;
    std::vector<RoundTrips> rttPlain, rttProgram, referencePlain, referenceProgram;
    for (int i = 0; i < Repetitions; ++i) {
        referencePlain.push_back(referencePingPong(plainEcho.port(), perSecond, count));
        rttPlain.push_back(programRoundTrips(plainEcho.port(), perSecond, count));
        referenceProgram.push_back(referencePingPong(programEcho.port(), perSecond, count));
        rttProgram.push_back(programRoundTrips(programEcho.port(), perSecond, count));
        std::printf("  run %d: p50 reference %.1f µs, --rtt %.1f µs (C echo); reference %.1f "
                    "µs, --rtt %.1f µs (--echo)\n",
                    i + 1, referencePlain.back().us[1], rttPlain.back().us[1],
                    referenceProgram.back().us[1], rttProgram.back().us[1]);
    }
    const RoundTrips ref = mediansOf(referencePlain), ours = mediansOf(rttPlain);
    const RoundTrips refEcho = mediansOf(referenceProgram), oursEcho = mediansOf(rttProgram);
    print("reference ping-pong, C echo", ref);
    print("--rtt, C echo", ours);
    print("reference ping-pong, --echo", refEcho);
    print("--rtt, --echo", oursEcho);
    std::printf("  p50 ratio --rtt / reference: %.2f (C echo), %.2f (--echo)\n",
                ours.us[1] / ref.us[1], oursEcho.us[1] / refEcho.us[1]);
    bool met = goal(QStringLiteral("every run gave its figures"),
                    ref.valid && ours.valid && refEcho.valid && oursEcho.valid);
    met &= goal(QStringLiteral("--rtt p50 %1 µs <= 3 x reference %2 µs + 50 µs (C echo)")
                    .arg(ours.us[1], 0, 'f', 1)
                    .arg(ref.us[1], 0, 'f', 1),
                ours.us[1] <= 3 * ref.us[1] + 50);
    met &= goal(QStringLiteral("no echo of the C echo lost (--rtt %1, reference %2)")
                    .arg(ours.lost)
                    .arg(ref.lost),
                ours.lost == 0 && ref.lost == 0);
    return met ? 0 : 1;
}
