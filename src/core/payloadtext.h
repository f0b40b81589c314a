// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/markspan.h"
#include "core/textencoding.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <string_view>

// How a payload is typed in the send box or shown in the log.
enum class PayloadForm { Text, Hex };

// The payload of a send. In text form: the send box's text in the encoding
// (UTF-8 unless given), each '\n' (a line break of the box) as CR LF, every
// other character as itself; a character the encoding cannot carry throws
// UnencodableText (see unencodabletext.h), its places those in
// sendBoxText. In hex form: the bytes of the hex pairs of the text's UTF-8
// (HexToStr), whatever the encoding.
QByteArray sendPayload(const QString &sendBoxText, PayloadForm form,
                       const TextEncoding &encoding = {});

// How many combining marks one character shows in a log line; the rest of a
// longer run is counted in a note instead (see logText).
inline constexpr int MostMarksShown = 8;

// Whether the payload's line breaks break the shown text or show as marks.
enum class LineBreaks { Break, Mark };

// How a received payload shows in the log: in hex form its hex text; in text
// form its bytes decoded in the encoding (UTF-8 unless given). CR LF, a lone
// CR and a lone LF each become one '\n' (with LineBreaks::Mark: CR as "<CR>"
// and LF as "<LF>"); nothing else can break, hide or reorder the line:
// - each byte that is no character in the encoding shows as "<0xFF>", and so
//   does each byte the encoding reads only to switch its state (an escape
//   sequence or a shift, as in ISO-2022-JP); a byte-order mark that the
//   encoding reads as its signature (UTF-16, UTF-32) shows as "<U+FEFF>";
// - the other C0 controls and DEL show as their names ("<NUL>", "<TAB>",
//   "<ESC>", "<DEL>" ...);
// - every other control, line or paragraph separator, format character
//   (byte-order mark, zero-width characters, bidirectional controls),
//   unassigned code point, default ignorable code point (variation
//   selectors and invisible fillers among them), private use character and
//   U+FFFC shows as "<U+XXXX>";
// - a character keeps its first MostMarksShown combining marks; the rest of
//   the run shows as "<+N marks>".
// marks, where given, receives the place of each of these marks, in order.
QString logText(const QByteArray &payload, PayloadForm form, MarkSpans *marks = nullptr);
QString logText(const QByteArray &payload, PayloadForm form, const TextEncoding &encoding,
                LineBreaks breaks = LineBreaks::Break, MarkSpans *marks = nullptr);
