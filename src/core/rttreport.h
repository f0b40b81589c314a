// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/rttmeter.h"

#include <QString>

#include <cstdint>

// The report of --rtt: the echoes of sent probes of stream, per interval as
// measuring reports a stream's (text or JSON, "rtt_us" appended) and over
// the whole run as ping's summary or as a JSON summary line with "rtt_us".
// What never came back is sent − the echoes received.

// "rtt min/p50/p90/p99/max = …/…/…/…/… ms", the figures in milliseconds.
QString rttFiguresText(const net::RttHistogram &roundTrips);
// The two lines of ping's summary.
QString rttSummaryText(std::uint32_t stream, const net::RttFigures &total, std::uint64_t sent);
// A summary line as measuring writes it for a stream, the echoes' figures,
// and "rtt_us":{"min","p50","p90","p99","max"} appended.
QString rttSummaryJsonLine(std::uint32_t stream, const net::RttFigures &total, std::uint64_t sent,
                           qint64 startUs, qint64 endUs);
// What the echoes did in an interval from startUs to endUs: an interval line
// as measuring writes it for a stream, with the round trips' figures.
QString rttIntervalJsonLine(std::uint32_t stream, const net::RttFigures &interval, qint64 startUs,
                            qint64 endUs);
QString rttIntervalTextLine(std::uint32_t stream, const net::RttFigures &interval, qint64 startUs,
                            qint64 endUs);
