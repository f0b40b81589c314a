// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Ends the event loop, as closing the window does, when the process gets
// SIGINT or SIGTERM (Ctrl+C in a terminal, a service manager's stop), so
// that the program ends the way it always ends: endpoint closed, counts
// printed. Call once, after the application object is made.
void quitOnTerminationSignals();
