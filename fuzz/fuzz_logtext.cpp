// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// logText on any payload: in text form a line breaks exactly where the
// payload has CR LF, a lone CR or a lone LF, nothing that would reorder,
// hide or break a line is left in it, and each mark span holds one whole
// mark. A payload whose first byte is 0xFE is read, from its third byte on,
// in the encoding its second byte picks from those the menu offers; one whose
// first byte is 0xFD, in one with states picked alike, where every byte must
// be part of a character or of a run that shows as a mark.

#include "accountedbytes.h"
#include "core/encodingchoice.h"
#include "core/payloadtext.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

qsizetype lineBreaksIn(const QByteArray &payload)
{
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < payload.size(); ++i) {
        if (payload[i] == '\r') {
            ++breaks;
            if (i + 1 < payload.size() && payload[i + 1] == '\n')
                ++i;
        } else if (payload[i] == '\n') {
            ++breaks;
        }
    }
    return breaks;
}

bool hidesOrBreaks(QChar c)
{
    const auto category = c.category();
    return (c != u'\n' && category == QChar::Other_Control) || category == QChar::Other_Format
        || category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
}

// Every span holds one whole mark, in order, none overlapping.
bool spansHoldMarks(const QString &shown, const MarkSpans &marks)
{
    static const QRegularExpression oneMark(
        QStringLiteral("^<(U\\+[0-9A-F]{4,6}|0x[0-9A-F]{2}|[A-Z]{2,3}[0-9]?|\\+\\d+ marks?)>$"));
    qsizetype end = 0;
    for (const MarkSpan &mark : marks) {
        if (mark.start < end || mark.length <= 0 || mark.start + mark.length > shown.size())
            return false;
        if (!oneMark.match(QStringView(shown).sliced(mark.start, mark.length)).hasMatch())
            return false;
        end = mark.start + mark.length;
    }
    return true;
}

void check(const QByteArray &payload, const TextEncoding &encoding)
{
    MarkSpans marks;
    const QString shown = logText(payload, PayloadForm::Text, encoding, LineBreaks::Break, &marks);
    if (encoding.isUtf8() && shown.count(u'\n') != lineBreaksIn(payload))
        std::abort();
    for (const QChar c : shown)
        if (hidesOrBreaks(c))
            std::abort();
    if (!QStringView(shown).isValidUtf16() || !spansHoldMarks(shown, marks))
        std::abort();
    const QString oneLine = logText(payload, PayloadForm::Text, encoding, LineBreaks::Mark, &marks);
    if (oneLine.contains(u'\n') || !spansHoldMarks(oneLine, marks))
        std::abort();
    if (logText(payload, PayloadForm::Hex).size() != 3 * payload.size())
        std::abort();
}

// Encodings that switch states by escape sequences or shifts, or read a
// signature.
const QStringList &withStates()
{
    static const QStringList names = {
        QStringLiteral("ISO-2022-JP"), QStringLiteral("ISO-2022-KR"),
        QStringLiteral("ISO-2022-CN"), QStringLiteral("x11-compound-text"),
        QStringLiteral("HZ"),          QStringLiteral("UTF-16"),
        QStringLiteral("UTF-32"),      QStringLiteral("UTF-7"),
        QStringLiteral("SCSU"),        QStringLiteral("BOCU-1"),
        QStringLiteral("ibm-930"),     QStringLiteral("IMAP-mailbox-name"),
    };
    return names;
}

void checkEveryByteShows(const QByteArray &payload, const TextEncoding &encoding)
{
    if (!unaccountedBytes(payload, encoding.decode(payload)).isEmpty())
        std::abort();
    check(payload, encoding);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (size >= 2 && data[0] == 0xFE) {
        const QStringList &offered = EncodingChoice::offered();
        check(payload.sliced(2), TextEncoding::named(offered[data[1] % offered.size()]).value());
        return 0;
    }
    if (size >= 2 && data[0] == 0xFD) {
        const QStringList &names = withStates();
        checkEveryByteShows(payload.sliced(2),
                            TextEncoding::named(names[data[1] % names.size()]).value());
        return 0;
    }
    check(payload, TextEncoding());
    return 0;
}
