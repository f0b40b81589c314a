// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QList>

// Where a mark (a stand-in for what would draw nothing, hide or break a
// line, such as "<U+200B>" or "<0xFF>") lies in a text.
struct MarkSpan
{
    qsizetype start;
    qsizetype length;

    friend bool operator==(const MarkSpan &, const MarkSpan &) = default;
};
using MarkSpans = QList<MarkSpan>;
