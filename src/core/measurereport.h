// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/streammeter.h"

#include <QString>

#include <optional>

// The report of a measurement without a window: for each stream one line an
// interval and a summary at the end, as text or as JSON objects whose keys
// and their order do not change (keys are only ever appended).

// Microseconds since the epoch, now.
qint64 epochMicroseconds();
// The stream id as 8 lowercase hex digits, or "other".
QString streamName(const net::StreamReport &stream);
// The mean one-way delay of the first copies, none without any.
std::optional<double> meanDelayNs(const net::StreamFigures &figures);
// "12.345µs", or "-" for none.
QString microsecondsText(std::optional<double> ns);

// What a stream did in the interval from startUs to endUs.
QString intervalJsonLine(const net::StreamReport &stream, qint64 startUs, qint64 endUs);
QString intervalTextLine(const net::StreamReport &stream, qint64 startUs, qint64 endUs);
// What a stream did over the whole measurement, from startUs to endUs.
QString summaryJsonLine(const net::StreamReport &stream, qint64 startUs, qint64 endUs);
QString summaryTextLine(const net::StreamReport &stream, qint64 startUs, qint64 endUs);
// The text report's last line: what a receiver cannot know.
QString unseenLossNote();
