// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/hostlookupwait.h"

#include "net/hostlookupthread.h"
#include "net/socketerror.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>

namespace {

// Waits counted on the application's thread only.
int waiting = 0;
// The loops that wait, innermost last.
QList<QEventLoop *> waits;
// Set by giveUp() and cleared when a wait begins; while it is set the wait throws, even if the
// answer has come in meanwhile.
bool givenUp = false;
HostLookupWait::InputPassage inputPassage;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove: return true;
    default: return false;
    }
}

// Drops user input for everything but what the passage lets through. Input
// reaches a window first, which hands it on to its controls.
class InputHold : public QObject
{
public:
    InputHold() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    // True swallows the event. inputPassage is called without a test for empty, so a passage must
    // stay set for as long as a hold exists.
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        return isUserInput(event->type()) && !receiver->isWindowType() && !inputPassage(receiver);
    }
};

// Counts by scope, so outstanding() is right again even when waitFor leaves by its exception. A
// copy would count down twice for one count up.
class CountedWait
{
public:
    CountedWait() { ++waiting; }
    ~CountedWait() { --waiting; }
    CountedWait(const CountedWait &) = delete;
    CountedWait &operator=(const CountedWait &) = delete;
};

// False without an application too, so the look-up then runs in place.
bool onApplicationThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && application->thread() == QThread::currentThread();
}

// The guard takes the loop off the list however exec() ends, so giveUp() does not reach a loop
// that is gone.
void runUntilAnswered(QEventLoop &loop)
{
    waits.append(&loop);
    const auto unlisted = qScopeGuard([&loop] { waits.removeOne(&loop); });
    // Qt's flag holds back user input as a whole and cannot let single controls through. With a
    // passage the loop therefore takes all events, and the filter sorts them.
    if (!inputPassage) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    const InputHold hold;
    loop.exec();
}

net::LookupResult waitFor(const net::HostLookup &inner, const std::string &name)
{
    // Declared before the notifier and so destroyed after it: the notifier is gone before the
    // look-up whose descriptor it watches.
    net::HostLookupThread lookup(inner, name);
    CountedWait counted;
    givenUp = false;
    QEventLoop loop;
    QSocketNotifier ready(lookup.readyFd(), QSocketNotifier::Read);
    QObject::connect(&ready, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    // An answer that is already in needs no loop.
    if (!lookup.answered())
        runUntilAnswered(loop);
    // Only the answer quits this loop unless the look-up was given up;
    // anything else that ends it ends the application's loops.
    if (givenUp || !lookup.answered())
        throw net::SocketError(EINTR, "look-up of " + name + " given up");
    return lookup.result();
}

} // namespace

net::HostLookup HostLookupWait::offThread(net::HostLookup inner)
{
    // The thread is checked at each call, not when inner is wrapped, so one wrapped look-up can be
    // called from several threads.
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

void HostLookupWait::giveUp()
{
    if (waits.isEmpty())
        return;
    givenUp = true;
    // quit() only marks a loop to end; nested waits then return innermost first.
    for (QEventLoop *loop : std::as_const(waits))
        loop->quit();
}

void HostLookupWait::setInputPassage(InputPassage passes)
{
    inputPassage = std::move(passes);
}
