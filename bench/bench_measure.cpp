// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The measuring receiver without a window against a plain C recvmmsg loop,
// both fed by a C sendmmsg loop of 64-byte probes in a process of its own:
// datagrams read a second over each flood (at least 5 s), medians of three,
// unpaced and paced. Then iperf3 -u beside the program at the same rate and
// size on loopback, each with its loss and jitter. Exits non-zero when a goal
// is missed.
//
// Environment: TAMSELUDP_PROGRAM, the program (else found beside the
// benchmarks); MEASURE_SECONDS, each flood's length (5); MEASURE_PACED_RATE,
// the paced flood's rate (200000).
#include "cfloodloops.h"
#include "spawnedprogram.h"

#include "net/udpsocket.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t DatagramSize = bench::FloodDatagramSize;
constexpr int Repetitions = 3;

// A C sendmmsg loop in a child process: probes of DatagramSize bytes to
// 127.0.0.1:port for seconds, perSecond a second on an absolute schedule (0:
// as fast as the socket takes them). wait() gives how many were sent.
class FloodSender
{
public:
    // Returns in the parent at once while the child floods, so a caller can go on reading during
    // the flood. The count comes back through the pipe because the child's memory is its own after
    // the fork.
    FloodSender(std::uint16_t port, double seconds, long perSecond)
    {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            std::exit(1);
        m_child = ::fork();
        // The child leaves through _exit, so it neither runs the parent's exit handlers nor
        // flushes the stdio buffers it inherited, which would print pending output twice.
        if (m_child == 0) {
            ::close(pipeEnds[0]);
            const long sent = bench::sendmmsgFlood(port, seconds, perSecond);
            [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &sent, sizeof sent);
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        m_result = pipeEnds[0];
    }
    // A copy would reap the same child and close the same descriptor a second time.
    FloodSender(const FloodSender &) = delete;
    FloodSender &operator=(const FloodSender &) = delete;
    ~FloodSender() { wait(); }

    long wait()
    {
        // Makes the call repeatable: the first one collects the count and reaps the child, later
        // ones, the destructor's included, return the stored count.
        if (m_child > 0) {
            // Blocks until the child has finished its flood and written the count. The parent
            // closed its own write end, so a child that dies early gives end of file here instead
            // of a hang, and the count is 0.
            if (::read(m_result, &m_sent, sizeof m_sent) != sizeof m_sent)
                m_sent = 0;
            ::waitpid(m_child, nullptr, 0);
            ::close(m_result);
            m_child = -1;
        }
        return m_sent;
    }

private:
    pid_t m_child = -1;
    int m_result = -1;
    long m_sent = 0;
};

using Outcome = bench::FloodOutcome;

Outcome recvmmsgLoop(double seconds, long perSecond)
{
    // The flood can only start once the loop has a port, so the loop calls back with it and gets a
    // function that yields the number sent.
    return bench::recvmmsgLoop(seconds, [&](std::uint16_t port) {
        // Shared because std::function needs a copyable callable and FloodSender cannot be copied;
        // the sender lives as long as the returned function does.
        auto sender = std::make_shared<FloodSender>(port, seconds, perSecond);
        return std::function<long()>([sender] { return sender->wait(); });
    });
}

// A UDP port that was free a moment ago.
std::uint16_t freePort()
{
    const net::FileDescriptor probe = net::openBoundUdpSocket(0);
    return net::localPort(probe.get());
}

// A file that cannot be opened reads as empty, which the callers then treat as a run without
// figures.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct ProgramRun
{
    // outcome holds the counts for the rate and loss goals; out is the program's standard output,
    // which measuredRun parses for the JSON summary.
    Outcome outcome;
    QString out;
};

// The program without a window, ending 1.5 s after the flood.
ProgramRun programRun(const QStringList &options, double seconds, long perSecond)
{
    const std::uint16_t port = freePort();
    // The process id keeps two benchmarks running at once apart. Within one process the names
    // repeat, so program runs must follow one another, as they do here.
    const QString out = QStringLiteral("/tmp/bench_measure.%1.out").arg(::getpid());
    const QString err = QStringLiteral("/tmp/bench_measure.%1.err").arg(::getpid());
    QStringList command = {programPath(),
                           QStringLiteral("-n"),
                           QStringLiteral("-l"),
                           QString::number(port),
                           QStringLiteral("-w"),
                           QStringLiteral("1500"),
                           QStringLiteral("--statistics")};
    command += options;
    const pid_t child = spawn(command, out, err);
    // Probes sent before the program has bound its port would count as lost, so the flood waits
    // for the bind. After 10 s it starts regardless, and the run then shows up as a loss.
    const auto bindDeadline = Clock::now() + 10s;
    while (!portBound(port) && Clock::now() < bindDeadline)
        std::this_thread::sleep_for(10ms);
    FloodSender sender(port, seconds, perSecond);
    ProgramRun run;
    // The flood ends first, then the program by itself; the output files are read only after its
    // exit, when they are complete.
    run.outcome.sent = sender.wait();
    ::waitpid(child, nullptr, 0);
    const QRegularExpressionMatch received =
        QRegularExpression(QStringLiteral("received=(\\d+)")).match(readAll(err));
    // Without a received= figure in the error output the run counts as having read nothing.
    run.outcome.read = received.hasMatch() ? received.captured(1).toLong() : 0;
    // The flood's length, not the program's lifetime, which also takes in its start and the idle
    // wait at its end.
    run.outcome.seconds = seconds;
    run.out = readAll(out);
    QFile::remove(out);
    QFile::remove(err);
    return run;
}

// Takes a copy, since sorting reorders it, and needs at least one value. Three runs of 30, 10 and
// 20 sort to 10, 20, 30, and index 1 gives 20.
template <typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Medians
{
    double rate = 0;
    long lost = 0;
};

// Rate and loss are each sorted on their own, so the two medians may come from different runs.
Medians mediansOf(const std::vector<Outcome> &runs)
{
    std::vector<double> rates;
    std::vector<long> lost;
    for (const Outcome &run : runs) {
        rates.push_back(run.rate());
        lost.push_back(run.lost());
    }
    return {median(rates), median(lost)};
}

// Prints the verdict and hands it back, so that a caller can gather several goals into one result.
bool goal(const QString &what, bool met)
{
    std::printf("  %-66s %s\n", qPrintable(what), met ? "met" : "MISSED");
    return met;
}

// The loop, the program quiet, and quiet and measuring, in turn.
bool compareReceivers(double seconds, long perSecond)
{
    std::printf("\n== %ld-byte probes, %s, %.0f s each, medians of %d\n", long(DatagramSize),
                perSecond > 0 ? qPrintable(QStringLiteral("%1/s").arg(perSecond)) : "unpaced",
                seconds, Repetitions);
    std::vector<Outcome> loop, quiet, measuring;
    const QStringList measure = {QStringLiteral("--quiet"), QStringLiteral("--measure")};
    // The three receivers alternate within each repetition, so a busy spell of the machine does
    // not fall on one of them alone.
    for (int i = 0; i < Repetitions; ++i) {
        loop.push_back(recvmmsgLoop(seconds, perSecond));
        quiet.push_back(programRun({QStringLiteral("--quiet")}, seconds, perSecond).outcome);
        measuring.push_back(programRun(measure, seconds, perSecond).outcome);
        std::printf("  run %d: recvmmsg loop %ld of %ld; --quiet %ld of %ld; --quiet --measure "
                    "%ld of %ld\n",
                    i + 1, loop.back().read, loop.back().sent, quiet.back().read, quiet.back().sent,
                    measuring.back().read, measuring.back().sent);
    }
    const Medians l = mediansOf(loop), q = mediansOf(quiet), m = mediansOf(measuring);
    std::printf("  recvmmsg loop     %9.0f/s lost %ld\n", l.rate, l.lost);
    std::printf("  --quiet           %9.0f/s lost %ld (%.2f of the loop)\n", q.rate, q.lost,
                q.rate / l.rate);
    std::printf("  --quiet --measure %9.0f/s lost %ld (%.2f of the loop, %.2f of --quiet)\n",
                m.rate, m.lost, m.rate / l.rate, m.rate / q.rate);
    bool met = true;
    // Unpaced, loss is expected and the rate decides: a loop at 1,000,000/s asks for 900,000/s.
    // Paced, the loss decides, but only if the loop's median loss is zero; otherwise the goal
    // counts as met.
    if (perSecond == 0)
        met &= goal(QStringLiteral("--quiet --measure reads at least 0.9 of the loop's rate"),
                    m.rate >= 0.9 * l.rate);
    else
        met &= goal(QStringLiteral("--quiet --measure loses nothing where the loop loses none"),
                    l.lost > 0 || m.lost == 0);
    // Compared with the program's own quiet run, not the loop: 500,000/s quiet asks for at least
    // 450,000/s measuring.
    met &= goal(QStringLiteral("measuring costs at most 10% of the rate without it"),
                m.rate >= 0.9 * q.rate);
    return met;
}

struct Impairment
{
    // Negative means no figures, which a real loss of 0 could not express; sideBySide tests for
    // it.
    double lostPercent = -1;
    double jitterUs = -1;
};

// iperf3 -u at perSecond datagrams of DatagramSize bytes.
Impairment iperf3Run(double seconds, long perSecond)
{
    const std::uint16_t port = freePort();
    const QString scratch = QStringLiteral("/tmp/bench_measure.%1.iperf").arg(::getpid());
    // With -1 the server ends after one test; the later SIGTERM stops one that no client reached.
    // Its process id cannot be reused before waitpid has reaped it.
    const pid_t server = spawn({QStringLiteral("/usr/bin/iperf3"), QStringLiteral("-s"),
                                QStringLiteral("-1"), QStringLiteral("-p"), QString::number(port)},
                               scratch + QStringLiteral(".s"), scratch + QStringLiteral(".se"));
    // Gives the server time to listen before the client connects.
    std::this_thread::sleep_for(500ms);
    const pid_t client =
        spawn({QStringLiteral("/usr/bin/iperf3"), QStringLiteral("-u"), QStringLiteral("-c"),
               QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
               QStringLiteral("-l"), QString::number(DatagramSize), QStringLiteral("-b"),
               QString::number(perSecond * long(DatagramSize) * 8), QStringLiteral("-t"),
               QString::number(seconds), QStringLiteral("--json")},
              scratch, scratch + QStringLiteral(".e"));
    ::waitpid(client, nullptr, 0);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    // Output that is missing or is not JSON gives an empty object at each step, so a failed run
    // ends as an empty sum.
    const QJsonObject sum = QJsonDocument::fromJson(readAll(scratch).toUtf8())
                                .object()
                                .value(QStringLiteral("end"))
                                .toObject()
                                .value(QStringLiteral("sum"))
                                .toObject();
    // Comes before the early return, so that failed runs leave no files behind either.
    for (const QString &suffix :
         {QString(), QStringLiteral(".s"), QStringLiteral(".se"), QStringLiteral(".e")})
        QFile::remove(scratch + suffix);
    if (sum.isEmpty())
        return {};
    // Milliseconds to microseconds, the unit of the program's own figure: 0.012 becomes 12.
    return {sum.value(QStringLiteral("lost_percent")).toDouble(),
            sum.value(QStringLiteral("jitter_ms")).toDouble() * 1000};
}

// The program measuring the C sender's probes at perSecond.
Impairment measuredRun(double seconds, long perSecond)
{
    const ProgramRun run = programRun(
        {QStringLiteral("--measure"), QStringLiteral("--report"), QStringLiteral("json")}, seconds,
        perSecond);
    // The summary is the last non-empty line of the output; constLast() below needs the list not
    // to be empty.
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    const QJsonObject summary = QJsonDocument::fromJson(lines.constLast().toUtf8()).object();
    const double received = summary.value(QStringLiteral("received")).toDouble();
    // The sender knows what it sent: loss after the last received counts too.
    const double lost = double(run.outcome.sent) - received;
    // 100,000 sent and 99,000 received give 1%. With nothing sent there is no percentage, hence
    // -1.
    return {run.outcome.sent > 0 ? 100.0 * lost / double(run.outcome.sent) : -1,
            summary.value(QStringLiteral("jitter_us")).toDouble()};
}

// Runs the two one after the other, so that they do not compete for the machine. It only prints:
// these figures set no goal and leave the exit status alone.
void sideBySide(double seconds, long perSecond)
{
    const Impairment theirs = iperf3Run(seconds, perSecond);
    const Impairment ours = measuredRun(seconds, perSecond);
    std::printf("  %7ld/s of %zu B: iperf3 -u lost %6.3f%% jitter %8.3f us | --measure lost "
                "%6.3f%% jitter %8.3f us\n",
                perSecond, DatagramSize, theirs.lostPercent, theirs.jitterUs, ours.lostPercent,
                ours.jitterUs);
    if (theirs.lostPercent < 0) {
        std::printf("    iperf3 gave no figures (is it installed?)\n");
        return;
    }
    // True when just one side is over 1%: 0.3 and 2.5 differ, 2 and 40 do not.
    if ((theirs.lostPercent > 1) != (ours.lostPercent > 1))
        std::printf("    they differ: one lost over 1%%, the other not (different senders: "
                    "iperf3 paces its own, the program is fed by the C sendmmsg loop)\n");
    // A jitter of zero or below has no meaningful ratio and is passed over. With 3 and 13 us the
    // note is printed, as 13 exceeds 4 * 3.
    if (theirs.jitterUs > 0 && ours.jitterUs > 0
        && std::max(theirs.jitterUs, ours.jitterUs) > 4 * std::min(theirs.jitterUs, ours.jitterUs))
        std::printf("    jitter differs over four times: iperf3 stamps each datagram as it "
                    "writes it, with microseconds; the probes of a batch share one stamp, "
                    "so a batch's datagrams differ by their gaps at the receiver alone\n");
}

} // namespace

int main()
{
    ::signal(SIGPIPE, SIG_IGN);
    // Text that is not a number converts to 0 and so becomes the minimum of one second.
    const double seconds = qEnvironmentVariableIsSet("MEASURE_SECONDS")
        ? std::max(1.0, qEnvironmentVariable("MEASURE_SECONDS").toDouble())
        : 5.0;
    const long pacedRate = qEnvironmentVariableIsSet("MEASURE_PACED_RATE")
        ? qEnvironmentVariable("MEASURE_PACED_RATE").toLong()
        : 200000;
    std::printf("program: %s\n", qPrintable(programPath()));
    bool met = compareReceivers(seconds, 0);
    // &= does not short-circuit, so the paced comparison runs and prints even after a missed
    // unpaced goal.
    met &= compareReceivers(seconds, pacedRate);
    std::printf("\n== beside iperf3 -u on loopback, %.0f s each\n", seconds);
    for (const long perSecond : {20000L, 100000L})
        sideBySide(seconds, perSecond);
    std::printf("\n%s\n", met ? "every goal met" : "a goal was MISSED");
    return met ? 0 : 1;
}
