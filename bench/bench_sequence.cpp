// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Times a sequence of saved payloads (常用数据): three steps with delays of
// 10, 25 and 50 ms, played 40 times through the endpoint to a loopback
// receiver that reads the kernel's arrival stamps. Prints the gaps between
// arrivals for each delay. Exits non-zero when the steps arrive out of
// order, a gap is more than 1 ms short of its delay, or the 99th percentile
// of the lateness passes 5 ms.
#include "core/failurerule.h"
#include "core/featureset.h"
#include "core/savedpayloads.h"
#include "quietmode.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// 40 plays of 3 steps make 120 arrivals and so 119 gaps: 40 each for the delays 10 and 25, but 39
// for 50, since nothing follows the last step.
constexpr int Repeats = 40;
// Entry i is the wait after step i, so the 50 ms lies between one play's last step and the next
// play's first. The values must differ, because main() groups the gaps by delay.
const int Delays[] = {10, 25, 50};

class PrintedFailures : public FailureRule
{
public:
    void report(const QString &cause) override
    {
        std::fprintf(stderr, "failure: %s\n", qPrintable(cause));
        // Stays set once any failure is reported; main() reads it after the event loop and then
        // misses the goal.
        failed = true;
    }
    bool failed = false;
};

struct Arrival
{
    char step;
    // Wall-clock milliseconds from the kernel's stamp; only differences between arrivals are used.
    double atMs;
};

// A socket on 127.0.0.1 that stamps what arrives.
class StampingReceiver
{
public:
    StampingReceiver()
        : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
    {
        const int on = 1;
        m_address.sin_family = AF_INET;
        m_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof m_address;
        // Stamping is switched on before bind, so no datagram can arrive unstamped. The port is
        // still 0 at bind, which lets the kernel pick a free one, and getsockname writes that port
        // back for port().
        if (m_fd < 0 || ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0
            || ::bind(m_fd, reinterpret_cast<sockaddr *>(&m_address), size) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&m_address), &size) != 0) {
            std::perror("receiver");
            std::exit(1);
        }
    }
    ~StampingReceiver() { ::close(m_fd); }
    StampingReceiver(const StampingReceiver &) = delete;
    StampingReceiver &operator=(const StampingReceiver &) = delete;

    int port() const { return ntohs(m_address.sin_port); }

    // Drains what queued up in the socket during the run. Reading late does not distort the times,
    // as the kernel stamped each datagram on arrival. The socket is non-blocking, so an empty
    // queue makes recvmsg return -1 and ends the loop.
    std::vector<Arrival> readAll() const
    {
        std::vector<Arrival> arrivals;
        for (;;) {
            char payload[16];
            char control[CMSG_SPACE(sizeof(timespec))];
            iovec vector{payload, sizeof payload};
            msghdr message{};
            message.msg_iov = &vector;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            if (::recvmsg(m_fd, &message, 0) < 1)
                return arrivals;
            const cmsghdr *header = CMSG_FIRSTHDR(&message);
            // A datagram skipped here leaves the count below 120, which main() reports as out of
            // order.
            if (!header || header->cmsg_type != SCM_TIMESTAMPNS)
                continue;
            timespec stamp{};
            // Copied out because the control buffer need not be aligned for a timespec.
            std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
            arrivals.push_back(
                {payload[0], double(stamp.tv_sec) * 1e3 + double(stamp.tv_nsec) / 1e6});
        }
    }

private:
    int m_fd;
    sockaddr_in m_address{};
};

SavedPayloads threeSteps()
{
    SavedPayloads saved;
    PayloadSequence sequence{QStringLiteral("timed"), {}, Repeats};
    for (int i = 0; i < 3; ++i) {
        const QString name = QString(QChar(u'a' + i));
        // The name doubles as the text, so the first byte received, 'a', 'b' or 'c', tells which
        // step was sent.
        saved.payloads << SavedPayload{name, SavedPayload::Kind::Text, name, false, std::nullopt};
        sequence.steps << PayloadSequence::Step{name, Delays[i]};
    }
    saved.sequences << sequence;
    return saved;
}

// Takes a copy to sort, leaving the caller's order alone; the vector must not be empty. With 40
// values, share 0.5 picks index 20, 0.99 picks 39, and 1 would give 40 but is held to 39.
double at(std::vector<double> sorted, double share)
{
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, std::size_t(double(sorted.size()) * share))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    StampingReceiver receiver;
    PrintedFailures failures;
    // Declared after receiver and failures, which it is given by reference, so it is destroyed
    // before them.
    FeatureSet features(quietMode(failures, [&] {
        return Destination{QStringLiteral("127.0.0.1"), receiver.port()};
    }));
    const QString path = dir.filePath(QStringLiteral("payloads.json"));
    writeSavedPayloadsFile(path, threeSteps());
    features.savedSends.setPath(path);
    features.endpoint.setDefaultPort(0);
    features.endpoint.setActive(true);
    QObject::connect(&features.savedSends, &SavedSends::finished, &app, &QCoreApplication::quit);
    features.savedSends.send(QStringLiteral("timed"));
    app.exec();

    const std::vector<Arrival> arrivals = receiver.readAll();
    bool inOrder = arrivals.size() == std::size_t(3 * Repeats);
    std::map<int, std::vector<double>> gaps;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        inOrder = inOrder && arrivals[i].step == char('a' + i % 3);
        // The gap before arrival i belongs to the step before it: i = 3 is an 'a' after a 'c', so
        // it counts under Delays[2], 50 ms.
        if (i > 0)
            gaps[Delays[(i - 1) % 3]].push_back(arrivals[i].atMs - arrivals[i - 1].atMs);
    }
    std::printf("%d plays of 3 steps (delays 10, 25, 50 ms) to a loopback receiver: %zu arrived, "
                "%s\n",
                Repeats, arrivals.size(), inOrder ? "in order" : "OUT OF ORDER");
    // With no arrivals the loop below has nothing to check, but inOrder is already false.
    bool met = inOrder && !failures.failed;
    std::printf("  delay   gaps   min (ms)   median   p99      max\n");
    for (const auto &[delay, measured] : gaps) {
        const double least = at(measured, 0);
        const double p99 = at(measured, 0.99);
        std::printf("  %5d  %5zu   %8.3f  %7.3f  %7.3f  %7.3f\n", delay, measured.size(), least,
                    at(measured, 0.5), p99, at(measured, 1));
        // For the 25 ms delay, the shortest gap must be at least 24 ms and the 99th percentile at
        // most 30 ms.
        met = met && least >= delay - 1 && p99 - delay <= 5;
    }
    std::printf("goal: no gap over 1 ms short of its delay, p99 lateness within 5 ms: %s\n",
                met ? "met" : "MISSED");
    return met ? 0 : 1;
}
