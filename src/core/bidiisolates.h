// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/markspan.h"

#include <QString>

// For display only: each run of strong right-to-left characters in text is
// wrapped in RIGHT-TO-LEFT ISOLATE ... POP DIRECTIONAL ISOLATE, so that it
// reorders within itself alone and, in a line laid out left to right, the
// numbers, addresses and prefixes beside it keep their places. A run reaches
// over the spaces, punctuation and combining marks between its letters, but
// never over digits or left-to-right letters. Marks, if given, move with the
// text; a mark never lies inside a run.
QString isolateRightToLeft(const QString &text, MarkSpans *marks = nullptr);

// The text as it was before isolateRightToLeft. The log shows every
// isolate that arrived in a payload as a mark, so any left in its text are
// the display's own.
QString withoutIsolates(QString text);
