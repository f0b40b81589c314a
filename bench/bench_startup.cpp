// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// How the window's thread keeps time in its first seconds: the real program
// starts on the X display (Xvfb through xvfb-run, see scripts/setup.sh bench)
// repeating a send every 10 ms to a loopback socket of this benchmark, which
// records when each beat arrives. Meanwhile keys are typed into 发送数据
// through xdotool; a beat carries the send box's text, so the first beat
// that holds a typed key tells when the window took it.
//
// Two runs: on the machine as it is, and with two busy processes beside the
// program. Goals: the longest gap between beats at most 50 ms beyond the
// interval on the quiet run and 100 ms under load, every key within 100 ms
// quiet and 200 ms under load. Under load three processes spin for two cores,
// so a thread that wakes may wait for a scheduler period or two before it
// runs, and each slice of work takes about twice as long: twice the quiet
// bound. The figures depend on the machine: the load average is printed.
//
// Each gap comes with the window thread's time on a CPU and waiting for one
// (/proc's schedstat, read as each beat is taken), which tells work of the
// window's own from a machine that did not run it. It is no goal: read from
// outside it lags the beats, and some virtual machines count a thread's time
// in steps of 100 ms.
#include "loopbackaddress.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Beats are stamped by the kernel as they arrive (SO_TIMESTAMPNS), so that
// this benchmark's own delays on a busy machine do not count as gaps.
using Clock = std::chrono::system_clock;
using namespace std::chrono_literals;

constexpr int IntervalMs = 10;
constexpr int Beats = 500;
constexpr char Payload[] = "beat";
constexpr int Keys = 12;
constexpr auto KeyPause = 250ms;
constexpr auto RunLimit = 20s;

double milliseconds(Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

pid_t spawn(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return child;
}

// Runs a command and waits for it; false when it could not run or failed.
bool run(std::vector<std::string> args)
{
    const pid_t child = spawn(std::move(args));
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

// The output of a command, empty when it failed.
std::string outputOf(const std::string &command)
{
    std::string output;
    if (std::FILE *pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        if (::pclose(pipe) != 0)
            output.clear();
    }
    return output;
}

void stop(pid_t child)
{
    if (child <= 0)
        return;
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
}

// Processes that spin on the CPU while they live.
class BusyProcesses
{
public:
    explicit BusyProcesses(int count)
    {
        for (int i = 0; i < count; ++i)
            m_children.push_back(spawn({"sh", "-c", "while :; do :; done"}));
    }
    ~BusyProcesses()
    {
        for (const pid_t child : m_children)
            stop(child);
    }
    BusyProcesses(const BusyProcesses &) = delete;
    BusyProcesses &operator=(const BusyProcesses &) = delete;

private:
    std::vector<pid_t> m_children;
};

// A socket on 127.0.0.1 that takes the beats.
class BeatReceiver
{
public:
    BeatReceiver()
        : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address = loopbackAddress();
        socklen_t size = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
            std::perror("beat receiver");
            std::exit(2);
        }
        m_port = ntohs(address.sin_port);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    }
    ~BeatReceiver() { ::close(m_fd); }
    BeatReceiver(const BeatReceiver &) = delete;
    BeatReceiver &operator=(const BeatReceiver &) = delete;

    int port() const { return m_port; }

    // The size of the next beat and when it came; nothing after until.
    std::optional<std::pair<Clock::time_point, std::size_t>> next(Clock::time_point until)
    {
        pollfd ready{m_fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) != 1)
            return std::nullopt;
        char buffer[2048];
        iovec data{buffer, sizeof buffer};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t size = ::recvmsg(m_fd, &message, 0);
        if (size < 0)
            return std::nullopt;
        return std::make_pair(arrival(message), std::size_t(size));
    }

private:
    static Clock::time_point arrival(msghdr &message)
    {
        for (cmsghdr *header = CMSG_FIRSTHDR(&message); header;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp;
                std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
                return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                    std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
            }
        }
        return Clock::now();
    }

    int m_fd;
    int m_port = 0;
};

// What the kernel tells of a thread's time: on a CPU, and waiting for one.
struct ThreadTimes
{
    double cpuMs = 0;
    double waitMs = 0;
};

ThreadTimes threadTimes(pid_t thread)
{
    std::ifstream file("/proc/" + std::to_string(thread) + "/task/" + std::to_string(thread)
                       + "/schedstat");
    double cpuNs = 0, waitNs = 0;
    file >> cpuNs >> waitNs;
    return {cpuNs / 1e6, waitNs / 1e6};
}

struct Beat
{
    Clock::time_point at;
    std::size_t typed;   // keys the send box held
    ThreadTimes program; // of the window's thread, as the beat came
};

struct Gap
{
    double beyondMs; // beyond the interval
    double atMs;     // from the first beat
    ThreadTimes program;
};

// Types keys into the send box from a thread of its own once the beats run,
// so that a busy window cannot delay the typing itself.
class KeyTyper
{
public:
    void start(const std::atomic<bool> &beating)
    {
        m_thread = std::thread([this, &beating] {
            while (!beating.load())
                std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(100ms);
            if (!focusSendBox()) {
                failed = true;
                return;
            }
            for (int i = 0; i < Keys; ++i) {
                std::this_thread::sleep_for(KeyPause);
                typed.push_back(Clock::now());
                if (!run({"xdotool", "key", "a"})) {
                    failed = true;
                    typed.pop_back();
                    return;
                }
            }
        });
    }
    ~KeyTyper() { join(); }

    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::vector<Clock::time_point> typed; // read after join()
    bool failed = false;

private:
    // A click into 发送数据, found from the window's place: the send box
    // fills the right of the window's middle.
    static bool focusSendBox()
    {
        const std::string shell =
            outputOf("xdotool search --onlyvisible --name TamselUDP getwindowgeometry --shell");
        int x = 0, y = 0, width = 0, height = 0;
        for (std::size_t at = 0; at < shell.size();) {
            const std::size_t end = shell.find('\n', at);
            const std::string line = shell.substr(at, end - at);
            std::sscanf(line.c_str(), "X=%d", &x);
            std::sscanf(line.c_str(), "Y=%d", &y);
            std::sscanf(line.c_str(), "WIDTH=%d", &width);
            std::sscanf(line.c_str(), "HEIGHT=%d", &height);
            at = end == std::string::npos ? shell.size() : end + 1;
        }
        if (width == 0 || height == 0)
            return false;
        return run({"xdotool", "mousemove", std::to_string(x + width * 3 / 4),
                    std::to_string(y + height / 2), "click", "1"});
    }

    std::thread m_thread;
};

// A thread of this benchmark that sleeps 10 ms at a time beside the
// program, for reference: how late the machine itself wakes a thread that
// does nothing else.
class Sleeper
{
public:
    Sleeper()
        : m_thread([this] {
            auto due = std::chrono::steady_clock::now();
            while (!m_done.load()) {
                due += std::chrono::milliseconds(IntervalMs);
                std::this_thread::sleep_until(due);
                const auto now = std::chrono::steady_clock::now();
                m_longestLateMs = std::max(m_longestLateMs, milliseconds(now - due));
                due = std::max(due, now - std::chrono::milliseconds(IntervalMs));
            }
        })
    {
    }
    ~Sleeper() { stop(); }
    Sleeper(const Sleeper &) = delete;
    Sleeper &operator=(const Sleeper &) = delete;

    // The longest it woke late.
    double stop()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_longestLateMs;
    }

private:
    std::atomic<bool> m_done{false};
    double m_longestLateMs = 0;
    std::thread m_thread;
};

struct Figures
{
    int beats = 0;
    double firstBeatMs = 0;           // from the program's start
    std::vector<Gap> longestGaps;     // longest first
    double mostCpuInGapMs = 0;        // of the window's thread
    std::vector<double> keyAnswersMs; // in the order typed
    int unansweredKeys = 0;
    bool typingFailed = false;
    double sleeperLateMs = 0;
};

std::string programPath()
{
    if (const char *given = std::getenv("TAMSELUDP_PROGRAM"))
        return given;
    // Beside the benchmarks in the build folder.
    char self[4096];
    const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, size > 0 ? std::size_t(size) : 0);
    path = path.substr(0, path.rfind('/'));
    return path.substr(0, path.rfind('/')) + "/src/app/tamseludp";
}

void keyAnswers(const std::vector<Beat> &beats, const KeyTyper &typer, Figures &figures)
{
    for (std::size_t key = 0; key < typer.typed.size(); ++key) {
        const auto answer = std::find_if(beats.begin(), beats.end(),
                                         [&](const Beat &beat) { return beat.typed > key; });
        if (answer == beats.end())
            ++figures.unansweredKeys;
        else
            figures.keyAnswersMs.push_back(milliseconds(answer->at - typer.typed[key]));
    }
}

void gaps(const std::vector<Beat> &beats, Figures &figures)
{
    std::vector<Gap> beyond;
    for (std::size_t i = 1; i < beats.size(); ++i) {
        const ThreadTimes &before = beats[i - 1].program;
        const ThreadTimes &after = beats[i].program;
        beyond.push_back({milliseconds(beats[i].at - beats[i - 1].at) - IntervalMs,
                          milliseconds(beats[i - 1].at - beats.front().at),
                          {after.cpuMs - before.cpuMs, after.waitMs - before.waitMs}});
        figures.mostCpuInGapMs = std::max(figures.mostCpuInGapMs, beyond.back().program.cpuMs);
    }
    std::sort(beyond.begin(), beyond.end(),
              [](const Gap &a, const Gap &b) { return a.beyondMs > b.beyondMs; });
    beyond.resize(std::min<std::size_t>(beyond.size(), 5));
    figures.longestGaps = beyond;
}

Figures measure(int busy)
{
    BusyProcesses load(busy);
    Sleeper sleeper;
    BeatReceiver receiver;
    const auto started = Clock::now();
    const pid_t program =
        spawn({programPath(), "--to", "127.0.0.1:" + std::to_string(receiver.port()), "--data",
               Payload, "--repeat", std::to_string(IntervalMs), "--count", std::to_string(Beats)});
    if (program <= 0) {
        std::perror("tamseludp");
        std::exit(2);
    }
    std::atomic<bool> beating{false};
    KeyTyper typer;
    typer.start(beating);
    std::vector<Beat> beats;
    const auto until = started + RunLimit;
    while (int(beats.size()) < Beats) {
        const auto beat = receiver.next(until);
        if (!beat)
            break;
        beats.push_back({beat->first, beat->second - (sizeof Payload - 1), threadTimes(program)});
        beating = true;
    }
    beating = true;
    typer.join();
    stop(program);

    Figures figures;
    figures.sleeperLateMs = sleeper.stop();
    figures.beats = int(beats.size());
    if (!beats.empty())
        figures.firstBeatMs = milliseconds(beats.front().at - started);
    gaps(beats, figures);
    keyAnswers(beats, typer, figures);
    figures.typingFailed = typer.failed;
    return figures;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one;
    file >> one;
    return one;
}

bool report(const char *name, const Figures &figures, double gapGoalMs, double keyGoalMs)
{
    std::printf("%s: %d beats, the first %.0f ms after start\n", name, figures.beats,
                figures.firstBeatMs);
    std::printf("  longest gaps beyond %d ms (goal %.0f ms), each with when it began after the "
                "first beat and the window thread's time on a CPU and waiting for one:\n",
                IntervalMs, gapGoalMs);
    for (const Gap &gap : figures.longestGaps)
        std::printf("    %6.1f ms at %5.0f ms: cpu %5.1f ms, waiting %5.1f ms\n", gap.beyondMs,
                    gap.atMs, gap.program.cpuMs, gap.program.waitMs);
    std::printf("  the most CPU time the window's thread spent between two beats: %.1f ms\n",
                figures.mostCpuInGapMs);
    std::printf("  for reference, the latest that a thread of this benchmark sleeping %d ms at "
                "a time woke meanwhile: %.1f ms late\n",
                IntervalMs, figures.sleeperLateMs);
    std::printf("  keys answered after, in the order typed:");
    for (const double ms : figures.keyAnswersMs)
        std::printf(" %.0f", ms);
    std::printf(" ms\n");
    std::vector<double> keys = figures.keyAnswersMs;
    std::sort(keys.begin(), keys.end());
    const double longestKey = keys.empty() ? 0 : keys.back();
    std::printf("  %zu keys answered: median %.1f ms, longest %.1f ms (goal %.0f ms); "
                "%d unanswered%s\n",
                keys.size(), keys.empty() ? 0 : keys[keys.size() / 2], longestKey, keyGoalMs,
                figures.unansweredKeys, figures.typingFailed ? ", typing failed" : "");
    const double longestGap = figures.longestGaps.empty() ? 0 : figures.longestGaps[0].beyondMs;
    return figures.beats == Beats && longestGap <= gapGoalMs && !figures.typingFailed
        && figures.unansweredKeys == 0 && int(keys.size()) == Keys && longestKey <= keyGoalMs;
}

} // namespace

int main()
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_startup needs an X display (run it under xvfb-run)\n");
        return 2;
    }
    std::printf("program: %s\nload average before: %s\n", programPath().c_str(),
                loadAverage().c_str());
    const bool quiet = report("quiet", measure(0), 50, 100);
    const bool loaded = report("two busy processes beside it", measure(2), 100, 200);
    return quiet && loaded ? 0 : 1;
}
