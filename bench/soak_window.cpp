// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The real window, headless, with its endpoint open under a loopback flood
// from a sender process, stopped and started again every few seconds. Prints
// what it showed, its peak memory and the event loop's longest stall, then
// checks that the port is free again.
#include "ui/application.h"
#include "loopbacksender.h"
#include "countedform.h"
#include "tickloop.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool portIsFree(std::uint16_t port)
{
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    const bool bound = ::bind(probe, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0;
    ::close(probe);
    return bound;
}

} // namespace

int main(int argc, char **argv)
{
    // Arguments: [seconds] [open seconds] [closed milliseconds]
    const double seconds = argc > 1 ? std::clamp(std::atof(argv[1]), 1.0, 600.0) : 60.0;
    const qint64 openMs = argc > 2 ? qint64(std::max(0.5, std::atof(argv[2])) * 1000) : 3000;
    const qint64 closedMs = argc > 3 ? std::max(10L, std::atol(argv[3])) : 500;

    bench::LoopbackSender sender; // before any thread exists
    Application app(argc, argv);
    CountedForm form;
    long &shown = form.shown;

    form.localPortEdit->setText(QStringLiteral("0"));
    form.startButton->click();
    const std::uint16_t port = form.features().endpoint.boundPort();
    if (port == 0) {
        std::printf("the endpoint did not open\n");
        return 1;
    }
    std::printf("soak: %.0f s on port %u, open %lld ms, closed %lld ms per cycle\n", seconds, port,
                static_cast<long long>(openMs), static_cast<long long>(closedMs));

    // A flood for as long as the soak lasts, bounded by count as well.
    sender.start({port, 50'000'000, 0, seconds});

    QElapsedTimer clock;
    clock.start();
    qint64 worstStall = 0, phaseStart = 0, senderDoneAt = -1;
    long stallsOver50 = 0, sent = -1, cycles = 0, failedStarts = 0;
    bool open = true;

    bench::runTicks([&](qint64 now, qint64 late) {
        worstStall = std::max(worstStall, late);
        if (late > 50)
            ++stallsOver50;
        if (sent < 0) {
            sent = sender.pollSent();
            if (sent >= 0)
                senderDoneAt = now;
        }
        if (open && now - phaseStart >= openMs) {
            form.stopButton->click();
            open = false;
            phaseStart = now;
        } else if (!open && now - phaseStart >= closedMs && senderDoneAt < 0) {
            form.localPortEdit->setText(QString::number(port));
            form.startButton->click();
            open =
                form.features().endpoint.Active() && form.features().endpoint.boundPort() == port;
            if (open)
                ++cycles;
            else
                ++failedStarts;
            phaseStart = now;
        }
        return (senderDoneAt < 0 || now - senderDoneAt <= 1000)
            && now <= qint64(seconds * 1000) + 30000;
    });

    form.stopButton->click();
    form.showReceived();
    const bool free = !form.features().endpoint.Active() && portIsFree(port);

    std::printf("restarts %ld (failed %ld)\n", cycles, failedStarts);
    std::printf("sent %ld, shown %ld (the rest arrived while stopped or overflowed the queue)\n",
                sent, shown);
    std::printf("shown/s %.0f over %.1f s\n", double(shown) / (clock.elapsed() / 1000.0),
                clock.elapsed() / 1000.0);
    std::printf("worst event-loop stall %lld ms (%ld ticks later than 50 ms)\n",
                static_cast<long long>(worstStall), stallsOver50);
    std::printf("RSS now %ld KiB, peak (VmHWM) %ld KiB\n", bench::statusKiB("VmRSS"),
                bench::statusKiB("VmHWM"));
    std::printf("window alive, port %u %s\n", port, free ? "free" : "STILL BOUND");
    return free && failedStarts == 0 ? 0 : 1;
}
