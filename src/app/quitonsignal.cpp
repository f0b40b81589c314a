// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/quitonsignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t signalled = 0;

// Only async-signal-safe work here: a flag and a byte into the pipe (a
// full pipe has one already).
void onSignal(int)
{
    signalled = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void catchTerminationSignals()
{
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Calls restart: the waits that a signal must end watch the pipe instead.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void quitOnTerminationSignals()
{
    catchTerminationSignals();
    if (signalPipe[0] < 0)
        return;
    auto *notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    // The byte stays in the pipe: every event loop that runs from then on (a
    // box opened after another was ended, say) ends as soon as it starts.
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        // quit() closes the windows first, as closing does, but only from
        // the main loop; exit() ends whatever loop runs, a box's included.
        QCoreApplication::quit();
        QCoreApplication::exit(0);
    });
}

bool terminationRequested()
{
    return signalled != 0;
}

int terminationFd()
{
    return signalPipe[0];
}
