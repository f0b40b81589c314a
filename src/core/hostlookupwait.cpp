// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/hostlookupwait.h"

#include "net/hostlookupthread.h"
#include "net/socketerror.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>

namespace {

// Waits counted on the application's thread only.
int waiting = 0;

class CountedWait
{
public:
    CountedWait() { ++waiting; }
    ~CountedWait() { --waiting; }
    CountedWait(const CountedWait &) = delete;
    CountedWait &operator=(const CountedWait &) = delete;
};

bool onApplicationThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && application->thread() == QThread::currentThread();
}

net::LookupResult waitFor(const net::HostLookup &inner, const std::string &name)
{
    net::HostLookupThread lookup(inner, name);
    CountedWait counted;
    QEventLoop loop;
    QSocketNotifier ready(lookup.readyFd(), QSocketNotifier::Read);
    QObject::connect(&ready, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    if (!lookup.answered())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Only the answer quits this loop; anything else that ends it ends the
    // application's loops.
    if (!lookup.answered())
        throw net::SocketError(EINTR, "look-up of " + name + " given up");
    return lookup.result();
}

} // namespace

net::HostLookup HostLookupWait::offThread(net::HostLookup inner)
{
    return [inner = std::move(inner)](const std::string &name) {
        if (!onApplicationThread())
            return inner(name);
        return waitFor(inner, name);
    };
}

bool HostLookupWait::outstanding()
{
    return waiting > 0;
}
