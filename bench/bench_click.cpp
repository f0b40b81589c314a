// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// How long a click on the window takes to be answered on a real X display
// while floods arrive: an injector thread presses and releases the mouse on
// 清空 (the peer list's) through xdotool, and the time runs from just before
// the injection starts to the button's clicked(). Run it on an X server (Xvfb
// through xvfb-run, see scripts/setup.sh bench); the goal is 250 ms for
// every click.
#include "countedform.h"
#include "loopbacksender.h"

#include "ui/application.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double GoalMs = 250;
constexpr int ClicksPerCase = 8;
constexpr auto AnswerLimit = std::chrono::seconds(5);

struct FloodCase
{
    const char *name;
    bench::Shape shape;
    long perSecond;
    int senders;
    bool hex;
};

// clang-format off
const FloodCase Cases[] = {
    {"idle",                                   bench::Shape::Short,      0,      0, false},
    {"64 B paced 40,000/s",                    bench::Shape::Short,      40000,  1, false},
    {"64 B unpaced",                           bench::Shape::Short,      0,      1, false},
    {"8 KB text paced 2,000/s, two senders",   bench::Shape::Full,       2000,   2, false},
    {"8 KB hex paced 2,000/s, two senders",    bench::Shape::Full,       2000,   2, true},
    {"100-line datagrams paced 2,000/s",       bench::Shape::ShortLines, 2000,   1, false},
};
// clang-format on

// Runs xdotool with args and waits for it; false when it could not run.
bool xdotool(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The clicks of one case, injected from a thread of their own so that a busy
// event loop cannot delay the injection itself.
class Injector
{
public:
    explicit Injector(std::atomic<int> &answered)
        : m_answered(answered)
    {
    }

    void run(int clicks)
    {
        m_thread = std::thread([this, clicks] {
            for (int i = 0; i < clicks; ++i) {
                const int before = m_answered.load();
                pressed.push_back(Clock::now());
                if (!xdotool({"mousedown", "1", "mouseup", "1"}))
                    failed = true;
                const auto limit = Clock::now() + AnswerLimit;
                while (m_answered.load() == before && Clock::now() < limit)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            done = true;
        });
    }

    ~Injector()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::vector<Clock::time_point> pressed; // read after done
    std::atomic<bool> done{false};
    bool failed = false;

private:
    std::atomic<int> &m_answered;
    std::thread m_thread;
};

struct Figures
{
    double medianMs = 0;
    double worstMs = 0;
    int unanswered = 0;
    long handled = 0; // datagrams the window handled meanwhile
};

Figures measure(CountedForm &form, bench::LoopbackSender &sender, std::uint16_t port,
                const FloodCase &flood, bool &injectionFailed)
{
    form.hexDisplayBox->setChecked(flood.hex);
    form.clearLogButton->click();
    const long handledBefore = form.shown;
    if (flood.senders > 0) {
        bench::SendOrder order;
        order.port = port;
        order.shape = flood.shape;
        order.perSecond = flood.perSecond;
        order.senders = flood.senders;
        order.seconds = 1.0 + ClicksPerCase * 0.5;
        order.count =
            flood.perSecond > 0 ? long(order.seconds * double(flood.perSecond)) : 100000000;
        sender.start(order);
        QTest::qWait(1000);
    }

    std::atomic<int> answered{0};
    std::vector<Clock::time_point> clicked;
    const auto connection = QObject::connect(form.clearPeersButton, &QPushButton::clicked, [&] {
        clicked.push_back(Clock::now());
        ++answered;
    });
    Injector injector(answered);
    injector.run(ClicksPerCase);
    while (!injector.done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    if (flood.senders > 0)
        while (sender.pollSent() < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // What is still queued belongs to this flood.
    QTest::qWait(500);
    injectionFailed = injectionFailed || injector.failed;

    // An unanswered click is answered later or never: later presses pair
    // with the answers in order, so count those that came at all.
    Figures figures;
    figures.handled = form.shown - handledBefore;
    std::vector<double> latencies;
    for (std::size_t i = 0; i < injector.pressed.size(); ++i) {
        if (i >= clicked.size()) {
            ++figures.unanswered;
            continue;
        }
        latencies.push_back(
            std::chrono::duration<double, std::milli>(clicked[i] - injector.pressed[i]).count());
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        figures.medianMs = latencies[latencies.size() / 2];
        figures.worstMs = latencies.back();
    }
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::LoopbackSender sender;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_click needs an X display: run it under xvfb-run\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    CountedForm form;
    if (!QTest::qWaitForWindowExposed(&form))
        return 2;
    form.localPortEdit->setText(QStringLiteral("0"));
    form.startButton->click();
    if (!form.features().endpoint.Active())
        return 2;
    const std::uint16_t port = form.features().endpoint.boundPort();
    const QPoint target =
        form.clearPeersButton->mapToGlobal(form.clearPeersButton->rect().center());
    if (!xdotool({"mousemove", std::to_string(target.x()), std::to_string(target.y())})) {
        std::fprintf(stderr, "bench_click: xdotool did not run\n");
        return 2;
    }
    QTest::qWait(200);

    std::printf("platform: %s, %d clicks a case, goal %.0f ms for each\n",
                qPrintable(QGuiApplication::platformName()), ClicksPerCase, GoalMs);
    bool missed = false;
    bool injectionFailed = false;
    for (const FloodCase &flood : Cases) {
        const Figures figures = measure(form, sender, port, flood, injectionFailed);
        const bool ok = figures.unanswered == 0 && figures.worstMs <= GoalMs;
        missed = missed || !ok;
        std::printf("%-38s median %6.1f ms  worst %6.1f ms  unanswered %d  handled %8ld  %s\n",
                    flood.name, figures.medianMs, figures.worstMs, figures.unanswered,
                    figures.handled, ok ? "ok" : "MISSED");
        std::fflush(stdout);
    }
    if (injectionFailed) {
        std::printf("xdotool failed: no figures\n");
        return 2;
    }
    std::printf(missed ? "goal missed\n" : "every click answered within the goal\n");
    return missed ? 1 : 0;
}
