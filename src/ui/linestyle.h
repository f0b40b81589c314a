// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/markspan.h"

#include <QTextBlockUserData>

// How one line of the receive log is drawn beyond its text, kept with its
// block: where its hex dump starts and where its marks lie, in the line.
struct LineStyle : QTextBlockUserData
{
    LineStyle(qsizetype dumpFrom, MarkSpans marks)
        : dumpFrom(dumpFrom)
        , marks(std::move(marks))
    {
    }

    // From here to the line's end the line is a hex dump; none when negative.
    qsizetype dumpFrom;
    MarkSpans marks;
};
