// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The real window, headless, under loopback floods from a sender process:
// datagrams shown per second, datagrams lost, the event loop's longest stall
// and the window's memory while the receive log and peer list fill up, and
// after both are cleared. First, each flood shape of the goals is run in
// turn by a plain recvfrom loop and by the window, and the window's losses
// and read rate are held against the loop's. Exits non-zero when a goal is
// missed.
//
// Then the log paused and the chart open are held against the window as is.
//
// Environment: FLOOD_SECONDS, the length of each of those floods (2.5 s);
// FLOOD_RATIOS_ONLY, to run only those; FLOOD_ONLY, to run only those whose
// name contains it.
#include "app/exitline.h"
#include "ui/chartentry.h"
#include "ui/application.h"
#include "loopbacksender.h"
#include "capturedrecords.h"
#include "countedform.h"

#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "net/udpserver.h"
#include "net/udpsocket.h"

#include <chrono>
#include <vector>

#include <sys/socket.h>

namespace {

// With FLOOD_SLOW_EVENTS set, names every event that keeps the loop busy for
// longer than 20 ms.
class TimedApplication : public Application
{
public:
    using Application::Application;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_report)
            return Application::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const int type = event->type(); // the event may be gone afterwards
        const bool handled = Application::notify(receiver, event);
        const qint64 ms = timer.elapsed();
        if (ms > 20)
            std::fprintf(stderr, "slow event %d to %s (%s): %lld ms\n", type,
                         receiver->metaObject()->className(), qPrintable(receiver->objectName()),
                         static_cast<long long>(ms));
        return handled;
    }

private:
    const bool m_report = qEnvironmentVariableIsSet("FLOOD_SLOW_EVENTS");
};

struct RunResult
{
    long sent = 0;
    long shown = 0;
    double seconds = 0; // first order to last datagram shown
    qint64 worstStallMs = 0;
    long stallsOver50Ms = 0;
    long peakKiB = 0;
    long afterClearKiB = 0;
    std::uint64_t accounted = 0; // received + every kind of drop, by the endpoint's counts
};

const char *shapeName(bench::Shape shape)
{
    switch (shape) {
    case bench::Shape::Short: return "64 bytes";
    case bench::Shape::Full: return "8192 bytes";
    case bench::Shape::LineFeeds: return "8192 line feeds";
    case bench::Shape::ShortLines: return "100 lines of 80 characters";
    case bench::Shape::Random: return "8192 random bytes";
    }
    return "";
}

// Starts the peak resident memory (VmHWM) afresh.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// One run: opens the endpoint, has the sender flood it, waits for the queue
// to drain and closes it again.
// With quiet set, prints nothing, and a flood counts as drained after
// quietMs without a datagram once the sender is done.
RunResult run(CountedForm &form, bench::LoopbackSender &sender, long &shown, const char *name,
              const bench::SendOrder &orderTemplate, bool quiet = false, qint64 quietMs = 2000)
{
    // Each report goes to stdout unless quiet.
    const auto report = [quiet](auto... arguments) {
        if (!quiet)
            std::printf(arguments...);
    };
    report("\n== %s: %ld datagrams of %s from %d sender(s), %s, at most %.0f s\n", name,
           orderTemplate.count, shapeName(orderTemplate.shape), orderTemplate.senders,
           orderTemplate.perSecond > 0 ? qPrintable(QString::number(orderTemplate.perSecond) + "/s")
                                       : "unpaced",
           orderTemplate.seconds);
    resetPeakMemory();
    form.features().statistics.reset();
    form.localPortEdit->setText(QStringLiteral("0"));
    form.startButton->click();
    const std::uint16_t port = form.features().endpoint.boundPort();
    if (port == 0) {
        std::printf("the endpoint did not open\n");
        std::exit(1);
    }
    report("port %u, receive queue %d bytes\n", port, form.features().endpoint.receiveBufferSize());

    RunResult result;
    shown = 0;
    long lastShown = 0;
    bench::SendOrder order = orderTemplate;
    order.port = port;

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 lastArrival = 0;
    qint64 senderDoneAt = -1;
    long nextSample = 0;
    std::vector<std::pair<double, long>> samples;

    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    const qint64 hardLimitMs = qint64(order.seconds * 1000) + 20000;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.elapsed();
        const qint64 late = now - lastTick - 10;
        lastTick = now;
        result.worstStallMs = std::max(result.worstStallMs, late);
        if (late > 50)
            ++result.stallsOver50Ms;
        if (shown != lastShown) {
            lastShown = shown;
            lastArrival = now;
        }
        if (now >= nextSample) {
            samples.emplace_back(now / 1000.0, bench::statusKiB("VmRSS"));
            nextSample += 1000;
        }
        if (senderDoneAt < 0) {
            const long sent = sender.pollSent();
            if (sent >= 0) {
                result.sent = sent;
                senderDoneAt = now;
            }
        } else if ((shown >= result.sent && now - lastArrival > 100)
                   || now - std::max(lastArrival, senderDoneAt) > quietMs) {
            loop.quit(); // drained: everything in, or nothing more for a while
        }
        if (now > hardLimitMs)
            loop.quit();
    });
    sender.start(order);
    tick.start();
    loop.exec();
    tick.stop();

    result.shown = shown;
    result.seconds = lastArrival / 1000.0;
    form.stopButton->click();
    form.showReceived();
    result.accounted = form.features().statistics.figures().counters.datagramsAccounted();
    result.peakKiB = bench::statusKiB("VmHWM");
    if (!quiet) {
        std::printf("%s\n", qPrintable(exitLine(form.features().statistics.figures())));
        std::printf("RSS (s:KiB):");
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (samples.size() <= 24 || i % (samples.size() / 24 + 1) == 0
                || i + 1 == samples.size())
                std::printf(" %.0f:%ld", samples[i].first, samples[i].second);
        std::printf("\n");
        const long lost = result.sent - result.shown;
        std::printf("sent %ld, shown %ld, lost %ld (%.2f%%)\n", result.sent, result.shown, lost,
                    result.sent > 0 ? 100.0 * double(lost) / double(result.sent) : 0.0);
        std::printf("shown/s %.0f over %.2f s\n",
                    result.seconds > 0 ? double(result.shown) / result.seconds : 0.0,
                    result.seconds);
        std::printf("worst event-loop stall %lld ms (%ld ticks later than 50 ms)\n",
                    static_cast<long long>(result.worstStallMs), result.stallsOver50Ms);
        std::printf("RSS now %ld KiB, peak (VmHWM) %ld KiB\n", bench::statusKiB("VmRSS"),
                    result.peakKiB);
    }
    form.clearLogButton->click();
    form.clearPeersButton->click();
    QCoreApplication::processEvents();
    result.afterClearKiB = bench::statusKiB("VmRSS");
    report("RSS after both clears %ld KiB\n", result.afterClearKiB);
    return result;
}

bool goal(const char *what, bool met)
{
    std::printf("  %-44s %s\n", what, met ? "met" : "MISSED");
    return met;
}

// The goals every flood shares: answering, and memory bounded by what shows.
bool boundedGoals(const RunResult &result, qint64 stallLimitMs)
{
    bool met = goal(qPrintable(QStringLiteral("no stall over %1 ms").arg(stallLimitMs)),
                    result.worstStallMs <= stallLimitMs);
    met &= goal("every datagram sent accounted for", long(result.accounted) == result.sent);
    met &= goal("peak memory under 250 MB", result.peakKiB < 250 * 1024);
    met &= goal("under 100 MB after both clears", result.afterClearKiB < 100 * 1024);
    return met;
}

// The plain loop the goals are measured against: one blocking recvfrom at a
// time, into a buffer of the endpoint's size, on a socket opened as the
// endpoint opens its own (the same receive queue).
struct LoopResult
{
    long sent = 0;
    long read = 0;
    double seconds = 0; // first order to last datagram read
};

LoopResult plainLoop(bench::LoopbackSender &sender, bench::SendOrder order, int requestedQueue,
                     qint64 quietMs)
{
    using Clock = std::chrono::steady_clock;
    const net::FileDescriptor socket = net::openBoundUdpSocket(0, requestedQueue);
    const timeval wait{0, 20000};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    order.port = net::localPort(socket.get());
    std::vector<char> buffer(net::UdpServer::BufferSize);
    LoopResult result;
    result.sent = -1;
    sender.start(order);
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    Clock::time_point senderDone{};
    for (;;) {
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t length = ::recvfrom(socket.get(), buffer.data(), buffer.size(), 0,
                                          reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (length >= 0) {
            ++result.read;
            last = Clock::now();
            if (result.sent < 0 || result.read < result.sent)
                continue;
        }
        if (result.sent < 0) {
            result.sent = sender.pollSent();
            if (result.sent >= 0)
                senderDone = Clock::now();
            continue;
        }
        const auto idle = Clock::now() - std::max(last, senderDone);
        if (result.read >= result.sent || idle > std::chrono::milliseconds(quietMs))
            break;
    }
    result.seconds = std::chrono::duration<double>(last - start).count();
    return result;
}

template <typename T>
T medianOf(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct RatioCase
{
    const char *name;
    bench::Shape shape;
    long perSecond; // 0: unpaced, where the goal is on the read rate
    int senders;
    PayloadForm form;
    bool dump;
};

struct RatioOutcome
{
    long loopLost = 0;
    long lost = 0;
    double loopRate = 0;
    double rate = 0;
    bool met = true;
};

// One case, the plain loop and the window taking turns, Repetitions each;
// the medians are compared. Every run of the window must account for each
// datagram sent, and with capture on have each one handled in the file.
RatioOutcome ratioCase(CountedForm &form, bench::LoopbackSender &sender, const RatioCase &flood,
                       double seconds, bool withOptions, const QString &capturePath)
{
    constexpr int Repetitions = 3;
    constexpr qint64 QuietMs = 500;
    const long count = flood.perSecond > 0 ? long(double(flood.perSecond) * seconds) : 100000000;
    const bench::SendOrder order{0, count, flood.perSecond, seconds, flood.shape, flood.senders};
    form.hexDisplayBox->setChecked(flood.form == PayloadForm::Hex);
    form.features().hexDumpDisplay.setShown(flood.dump);
    form.features().arrivalTimes.setShown(withOptions);
    form.features().senders.setShown(withOptions);

    std::vector<long> loopLost, lost;
    std::vector<double> loopRate, rate;
    bool identity = true;
    bool captured = true;
    for (int i = 0; i < Repetitions; ++i) {
        const LoopResult loop = plainLoop(sender, order, net::RequestedReceiveBuffer, QuietMs);
        loopLost.push_back(loop.sent - loop.read);
        loopRate.push_back(loop.seconds > 0 ? double(loop.read) / loop.seconds : 0);
        if (withOptions)
            form.features().capture.start(capturePath);
        const RunResult window = run(form, sender, form.shown, flood.name, order, true, QuietMs);
        lost.push_back(window.sent - window.shown);
        rate.push_back(window.seconds > 0 ? double(window.shown) / window.seconds : 0);
        identity &= long(window.accounted) == window.sent;
        if (withOptions)
            captured &= capturedRecords(capturePath) == window.shown;
        std::printf("    run %d: loop %ld/%ld read, %.0f/s; window %ld/%ld handled, %.0f/s, "
                    "stall %lld ms%s\n",
                    i + 1, loop.read, loop.sent, loopRate.back(), window.shown, window.sent,
                    rate.back(), static_cast<long long>(window.worstStallMs),
                    long(window.accounted) == window.sent ? "" : ", counts DO NOT ADD UP");
    }
    form.features().arrivalTimes.setShown(false);
    form.features().senders.setShown(false);
    form.features().hexDumpDisplay.setShown(false);
    form.hexDisplayBox->setChecked(false);

    RatioOutcome outcome;
    outcome.loopLost = medianOf(loopLost);
    outcome.lost = medianOf(lost);
    outcome.loopRate = medianOf(loopRate);
    outcome.rate = medianOf(rate);
    if (flood.perSecond > 0)
        outcome.met = outcome.lost <= outcome.loopLost;
    else
        outcome.met = outcome.rate >= 0.6 * outcome.loopRate;
    outcome.met &= identity && captured;
    std::printf("  %-30s %-9s loop lost %6ld, %7.0f/s | window lost %6ld, %7.0f/s (%.2f) | "
                "goal %s%s%s: %s\n",
                flood.name, withOptions ? "options" : "default", outcome.loopLost, outcome.loopRate,
                outcome.lost, outcome.rate,
                outcome.loopRate > 0 ? outcome.rate / outcome.loopRate : 0.0,
                flood.perSecond > 0 ? "lost <= loop's" : "rate >= 0.6 of loop's",
                identity ? "" : ", counts do not add up", captured ? "" : ", capture incomplete",
                outcome.met ? "met" : "MISSED");
    return outcome;
}

// Each flood's length in the comparisons with the plain loop.
double floodSeconds()
{
    return qEnvironmentVariableIsSet("FLOOD_SECONDS")
        ? std::max(0.5, qEnvironmentVariable("FLOOD_SECONDS").toDouble())
        : 2.5;
}

// The goals against the plain loop, with default options and with arrival
// times, senders and capture on. FLOOD_SECONDS sets each flood's length.
bool ratioGoals(CountedForm &form, bench::LoopbackSender &sender)
{
    const double seconds = floodSeconds();
    // clang-format off
    const RatioCase cases[] = {
        {"64 B at 40000/s",               bench::Shape::Short,      40000, 1, PayloadForm::Text, false},
        {"64 B unpaced",                  bench::Shape::Short,      0,     1, PayloadForm::Text, false},
        {"8 KB text at 2000/s",           bench::Shape::Full,       2000,  2, PayloadForm::Text, false},
        {"8 KB hex at 2000/s",            bench::Shape::Full,       2000,  2, PayloadForm::Hex,  false},
        {"8 KB hex dump at 2000/s",       bench::Shape::Full,       2000,  2, PayloadForm::Text, true},
        {"100 lines at 2000/s",           bench::Shape::ShortLines, 2000,  2, PayloadForm::Text, false},
        {"random binary at 2000/s",       bench::Shape::Random,     2000,  2, PayloadForm::Text, false},
    };
    // clang-format on
    QTemporaryDir captureDir;
    const QString capturePath = captureDir.filePath(QStringLiteral("ratios.pcap"));
    std::printf("\n== against a plain recvfrom loop, %.1f s floods, median of 3\n", seconds);
    bool met = true;
    const QString only = qEnvironmentVariable("FLOOD_ONLY");
    for (const bool withOptions : {false, true})
        for (const RatioCase &flood : cases)
            if (QLatin1StringView(flood.name).contains(only))
                met &= ratioCase(form, sender, flood, seconds, withOptions, capturePath).met;
    return met;
}

// The window's own views under a flood: with the log paused (暂停显示) it
// reads at least as fast as without, and with the chart open (图表) no
// slower. Rates are held as ratios to the plain loop's of the same turn, so
// that what else the machine does at the time weighs less; 0.95 leaves room
// for the rest of the noise. A paced flood's goal is on its losses instead:
// no more than the plain loop's or the window's as is.
// The window's read rate as a share of the plain loop's in the same turn.
double loopShare(const RatioOutcome &outcome)
{
    return outcome.loopRate > 0 ? outcome.rate / outcome.loopRate : 0.0;
}

// One view against the window as is, by the goal of viewGoals.
bool viewGoal(const RatioCase &flood, const char *view, const RatioOutcome &asIs,
              const RatioOutcome &with)
{
    const bool met = flood.perSecond > 0 ? with.lost <= std::max(asIs.lost, with.loopLost)
                                         : loopShare(with) >= 0.95 * loopShare(asIs);
    return goal(qPrintable(QStringLiteral("%1, %2: no worse than as is (lost %3 against %4, "
                                          "%5 against %6 of the loop's rate)")
                               .arg(QLatin1StringView(flood.name), QLatin1StringView(view))
                               .arg(with.lost)
                               .arg(asIs.lost)
                               .arg(loopShare(with), 0, 'f', 2)
                               .arg(loopShare(asIs), 0, 'f', 2)),
                met);
}

bool viewGoals(CountedForm &form, bench::LoopbackSender &sender, double seconds,
               const QString &capturePath)
{
    // clang-format off
    const RatioCase cases[] = {
        {"64 B at 40000/s", bench::Shape::Short, 40000, 1, PayloadForm::Text, false},
        {"64 B unpaced",    bench::Shape::Short, 0,     1, PayloadForm::Text, false},
    };
    // clang-format on
    std::printf("\n== the log paused and the chart open, against the window as is\n");
    ChartEntry *chart = form.findChild<ChartEntry *>();
    bool met = true;
    const QString only = qEnvironmentVariable("FLOOD_ONLY");
    for (const RatioCase &flood : cases) {
        if (!QLatin1StringView(flood.name).contains(only))
            continue;
        std::printf("  as is:\n");
        const RatioOutcome asIs = ratioCase(form, sender, flood, seconds, false, capturePath);
        std::printf("  the log paused:\n");
        form.features().displayPause.setPaused(true);
        const RatioOutcome paused = ratioCase(form, sender, flood, seconds, false, capturePath);
        form.features().displayPause.setPaused(false);
        std::printf("  the chart open:\n");
        chart->open();
        const RatioOutcome charted = ratioCase(form, sender, flood, seconds, false, capturePath);
        chart->close();
        QCoreApplication::processEvents();
        met &= viewGoal(flood, "paused", asIs, paused);
        met &= viewGoal(flood, "chart open", asIs, charted);
    }
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    // Arguments: [paced seconds] [unpaced count] [seconds of each heavy flood]
    const double pacedSeconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    const long unpacedCount = argc > 2 ? std::max(1L, std::atol(argv[2])) : 1000000;
    const double heavySeconds = argc > 3 ? std::max(1.0, std::atof(argv[3])) : 10.0;

    bench::LoopbackSender sender; // before any thread exists
    TimedApplication app(argc, argv);
    CountedForm form;
    long &shown = form.shown;
    std::printf("RSS at start %ld KiB\n", bench::statusKiB("VmRSS"));

    bool met = ratioGoals(form, sender);
    {
        QTemporaryDir captureDir;
        met &= viewGoals(form, sender, floodSeconds(),
                         captureDir.filePath(QStringLiteral("view.pcap")));
    }
    if (qEnvironmentVariableIsSet("FLOOD_RATIOS_ONLY")) {
        std::printf("\n%s\n", met ? "all goals met" : "goals MISSED");
        return met ? 0 : 1;
    }
    const RunResult paced =
        run(form, sender, shown, "paced", {0, long(10000 * pacedSeconds), 10000, pacedSeconds + 2});
    met &= goal("paced: none lost", paced.sent == paced.shown);
    met &= boundedGoals(paced, 250);

    const RunResult unpaced = run(form, sender, shown, "unpaced", {0, unpacedCount, 0, 120});
    const double unpacedRate = unpaced.seconds > 0 ? double(unpaced.shown) / unpaced.seconds : 0;
    met &= goal("unpaced: at least 20000 shown/s", unpacedRate >= 20000);
    met &= boundedGoals(unpaced, 250);

    // The same with arrival times shown and every datagram captured.
    QTemporaryDir captureDir;
    const QString capture = captureDir.filePath(QStringLiteral("flood.pcap"));
    form.features().arrivalTimes.setShown(true);
    form.features().capture.start(capture);
    const RunResult pacedCaptured = run(form, sender, shown, "paced, times and capture on",
                                        {0, long(10000 * pacedSeconds), 10000, pacedSeconds + 2});
    met &= goal("paced, captured: none lost", pacedCaptured.sent == pacedCaptured.shown);
    met &= goal("paced, captured: every datagram in the file",
                capturedRecords(capture) == pacedCaptured.sent);
    met &= boundedGoals(pacedCaptured, 250);
    form.features().capture.start(capture);
    const RunResult unpacedCaptured =
        run(form, sender, shown, "unpaced, times and capture on", {0, unpacedCount, 0, 120});
    const double capturedRate =
        unpacedCaptured.seconds > 0 ? double(unpacedCaptured.shown) / unpacedCaptured.seconds : 0;
    std::printf("shown/s: %.0f plain, %.0f with times and capture\n", unpacedRate, capturedRate);
    met &= goal("unpaced, captured: every datagram shown is in the file",
                capturedRecords(capture) == unpacedCaptured.shown);
    met &= boundedGoals(unpacedCaptured, 250);
    form.features().arrivalTimes.setShown(false);

    struct Heavy
    {
        const char *name;
        bench::Shape shape;
        bool hex;
    };
    const Heavy heavies[] = {
        {"full datagrams shown as hex", bench::Shape::Full, true},
        {"line feeds", bench::Shape::LineFeeds, false},
        {"short lines", bench::Shape::ShortLines, false},
    };
    for (const Heavy &heavy : heavies) {
        form.hexDisplayBox->setChecked(heavy.hex);
        const bench::SendOrder order{0, 100000000, 0, heavySeconds, heavy.shape, 2};
        met &= boundedGoals(run(form, sender, shown, heavy.name, order), 250);
    }
    form.hexDisplayBox->setChecked(false);

    std::printf("\n%s\n", met ? "all goals met" : "goals MISSED");
    return met ? 0 : 1;
}
