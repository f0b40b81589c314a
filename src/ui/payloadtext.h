// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>

// How a payload is typed in the send box or shown in the log.
enum class PayloadForm { Text, Hex };

// The payload of a send. In text form: the send box's text in UTF-8, each
// '\n' (a line break of the box) as CR LF, every other character as itself.
// In hex form: the bytes of the hex pairs of that UTF-8 text (HexToStr).
QByteArray sendPayload(const QString &sendBoxText, PayloadForm form);

// How many combining marks one character shows in a log line; the rest of a
// longer run is counted in a note instead (see logText).
inline constexpr int MostMarksShown = 8;

// How a received payload shows in the log: in hex form its hex text; in text
// form its bytes decoded as UTF-8, invalid bytes as U+FFFD. CR LF, a lone CR
// and a lone LF each become one '\n'; nothing else can break, hide or
// reorder the line:
// - the other C0 controls and DEL show as their control pictures (NUL as
//   U+2400, TAB as U+2409, ESC as U+241B, DEL as U+2421);
// - every other control, line or paragraph separator, format character
//   (byte-order mark, zero-width characters, bidirectional controls),
//   unassigned code point, default ignorable code point (variation
//   selectors and invisible fillers among them), private use character and
//   U+FFFC shows as "<U+XXXX>";
// - a character keeps its first MostMarksShown combining marks; the rest of
//   the run shows as "<+N marks>".
QString logText(const QByteArray &payload, PayloadForm form);
