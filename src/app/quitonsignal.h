// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// SIGINT, SIGTERM and SIGHUP (Ctrl+C in a terminal, a service manager's
// stop, a terminal closed) end the program the way it always ends: endpoint
// closed, counts printed.
//
// catchTerminationSignals() is called first thing in main: from then on a
// signal is remembered instead of killing the process. Once the application
// object is made, quitOnTerminationSignals() lets a signal, past or future,
// end every event loop that runs (a modal box's as well as the main one).
// A signal that comes before the main loop is asked of
// terminationRequested(), so that the loop is never entered.
void catchTerminationSignals();
void quitOnTerminationSignals();
bool terminationRequested();
// A descriptor that becomes readable once a signal has come, and stays so:
// a wait for input or output watches it too, so that no wait outlasts a
// signal. -1 before catchTerminationSignals().
int terminationFd();
