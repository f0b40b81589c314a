// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/markspan.h"

#include <QString>

// One datagram's entry in the log: its text (possibly of several lines) and
// what the log box needs to draw it, so that nothing is read back from the
// text.
struct LogEntry
{
    QString text;
    // A prefix (arrival time, sender, direction) begins the first line, and
    // every further line begins with the continuation mark.
    bool prefixed = false;
    // The payload shows as hex dump lines: every line after the first when
    // prefixed, every line otherwise.
    bool dumped = false;
    // The marks in text, in order.
    MarkSpans marks;
};
