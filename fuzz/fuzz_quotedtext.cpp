// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// quotedText on any text (the input read as UTF-8, as a path or a host
// arrives): the result is one line between double quotes, with no control
// character, line or paragraph separator and no bare quote in it, and its
// escapes read back give the text exactly.

#include "core/quotedtext.h"

#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

bool breaksALine(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

// The text that quoted stands for; nothing when it is not well formed.
std::optional<QList<uint>> unquoted(const QList<uint> &quoted)
{
    if (quoted.size() < 2 || quoted.first() != u'"' || quoted.last() != u'"')
        return std::nullopt;
    QList<uint> text;
    for (qsizetype i = 1; i < quoted.size() - 1; ++i) {
        const char32_t c = quoted[i];
        if (c == u'"' || breaksALine(c))
            return std::nullopt;
        if (c != u'\\') {
            text << c;
            continue;
        }
        if (++i >= quoted.size() - 1)
            return std::nullopt;
        const char32_t next = quoted[i];
        if (next == u'n' || next == u'r' || next == u't') {
            text << (next == u'n' ? u'\n' : next == u'r' ? u'\r' : u'\t');
        } else if (next == u'x' || next == u'u') {
            QString hex;
            const qsizetype start = i + (next == u'x' ? 1 : 2);
            const qsizetype end = next == u'x' ? start + 2 : quoted.indexOf(uint(u'}'), start);
            if (end < 0 || end > quoted.size() - 1)
                return std::nullopt;
            for (qsizetype j = start; j < end; ++j)
                hex += QChar(char16_t(quoted[j]));
            bool ok = false;
            text << hex.toUInt(&ok, 16);
            if (!ok)
                return std::nullopt;
            i = next == u'x' ? end - 1 : end;
        } else {
            text << next;
        }
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<QList<uint>> back = unquoted(quotedText(text).toUcs4());
    if (!back || *back != text.toUcs4())
        std::abort();
    return 0;
}
