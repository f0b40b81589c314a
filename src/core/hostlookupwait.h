// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/hostlookup.h"

#include <functional>

class QObject;

// Name look-ups that do not stop the event loop. The look-up runs on a thread
// of its own while the asking (main) thread waits for it in a local event
// loop that runs everything but user input: the window paints, timers fire
// and datagrams are handled, while clicks and keys wait, as they do under a
// modal box, until the look-up has answered and its caller has returned.
//
// Only one look-up is meant to be outstanding: work that a timer starts
// (a repeated send, sending a file) holds back while outstanding() is true.
// Should the application quit during the wait, or giveUp() be called, the
// look-up is given up: the wait ends at once with a SocketError (EINTR), and
// the resolver's thread is left to end on its own.
//
// A window can name the controls that must answer during the wait (such as
// its exit): their input then goes through, and all other user input is
// dropped, as a modal box drops it.
class HostLookupWait
{
public:
    // A look-up that runs inner so. Without a QCoreApplication, or off the
    // application's thread, it runs inner in place.
    static net::HostLookup offThread(net::HostLookup inner);

    // Whether the main thread waits for a look-up now.
    static bool outstanding();

    // Ends the wait for the outstanding look-up, if any, once control
    // returns to it.
    static void giveUp();

    // Which objects take user input while a look-up is waited for; empty:
    // none, and all user input waits until the look-up has answered.
    using InputPassage = std::function<bool(const QObject *receiver)>;
    static void setInputPassage(InputPassage passes);
};
