// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/payloadtext.h"

#include "core/hexcodec.h"
#include "core/unencodabletext.h"

#include <algorithm>

namespace {

// The places of spans in text with each '\n' as CR LF, moved to text.
QList<TextSpan> placesInText(const QString &text, QList<TextSpan> spans)
{
    qsizetype next = 0;
    qsizetype inserted = 0;
    for (qsizetype i = 0; i <= text.size() && next < spans.size(); ++i) {
        while (next < spans.size() && spans[next].start <= i + inserted)
            spans[next++].start = i;
        if (i < text.size() && text[i] == u'\n')
            ++inserted;
    }
    return spans;
}

} // namespace

QByteArray sendPayload(const QString &sendBoxText, PayloadForm form, const TextEncoding &encoding)
{
    QString text = sendBoxText;
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (form == PayloadForm::Hex)
        return HexToStr(text.toUtf8());
    EncodedText encoded = encoding.encode(text);
    if (!encoded.unencodable.isEmpty())
        throw UnencodableText(encoding.name(), sendBoxText,
                              placesInText(sendBoxText, std::move(encoded.unencodable)));
    return encoded.bytes;
}

namespace {

// The names of the C0 controls, as their marks show them.
constexpr const char *ControlNames[] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};

constexpr char32_t ByteOrderMark = 0xFEFF;

bool isC0OrDelete(char32_t c)
{
    return c < 0x20 || c == 0x7f;
}

bool isPrintableAscii(char16_t c)
{
    return c >= 0x20 && c < 0x7f;
}

// Unicode's Default_Ignorable_Code_Point (DerivedCoreProperties.txt): what
// draws nothing where a font has no glyph for it, among them the combining
// grapheme joiner, the Hangul fillers, the Khmer inherent vowels and the
// variation selectors.
bool isDefaultIgnorable(char32_t c)
{
    struct Range
    {
        char32_t first;
        char32_t last;
    };
    static constexpr Range Ignorable[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
        {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x206F},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF},
    };
    for (const Range &range : Ignorable)
        if (c >= range.first && c <= range.last)
            return true;
    return false;
}

// Characters that draw nothing, or stand for something other than
// themselves: the default ignorables, the object replacement character
// (which a text box takes for its own placeholder) and private use.
bool drawsNothing(char32_t c)
{
    return isDefaultIgnorable(c) || c == 0xFFFC || QChar::category(c) == QChar::Other_PrivateUse;
}

// Characters that would split, hide or reorder a line if shown as they are.
bool showsAsCode(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return drawsNothing(c);
    }
}

QString hexDigits(uint value, int width)
{
    return QString::number(value, 16).toUpper().rightJustified(width, u'0');
}

QString codeOf(char32_t c)
{
    return QStringLiteral("<U+") + hexDigits(uint(c), 4) + u'>';
}

QString nameOf(char32_t c)
{
    return u'<' + QLatin1StringView(c == 0x7f ? "DEL" : ControlNames[c]) + u'>';
}

QString byteMark(char byte)
{
    return QStringLiteral("<0x") + hexDigits(uchar(byte), 2) + u'>';
}

QString leftOutMarks(qsizetype count)
{
    return count == 1 ? QStringLiteral("<+1 mark>") : QStringLiteral("<+%1 marks>").arg(count);
}

// Builds the shown text one code point, run or mark at a time.
class ShownText
{
public:
    ShownText(qsizetype sizeHint, LineBreaks breaks, MarkSpans *marks)
        : m_breaks(breaks)
        , m_marks(marks)
    {
        m_shown.reserve(sizeHint);
    }

    // CR, LF or CR LF.
    void lineBreak(bool carriageReturn, bool lineFeed)
    {
        endMarkRun();
        if (m_breaks == LineBreaks::Break) {
            m_shown += QLatin1Char('\n');
            return;
        }
        if (carriageReturn)
            addMark(QStringLiteral("<CR>"));
        if (lineFeed)
            addMark(QStringLiteral("<LF>"));
    }

    // Characters that show as themselves and end any run of marks.
    void addPlain(QStringView run)
    {
        endMarkRun();
        m_shown += run;
    }

    // Bytes that show as no character: each as its own mark, a byte-order
    // mark as the character it stands for.
    void addUnshown(const DecodedText::Unshown &unshown)
    {
        endMarkRun();
        if (unshown.kind == DecodedText::Unshown::Kind::ByteOrderMark) {
            addMark(codeOf(ByteOrderMark));
            return;
        }
        for (const char byte : unshown.bytes)
            addMark(byteMark(byte));
    }

    void add(char32_t c)
    {
        if (QChar::isMark(c) && !drawsNothing(c)) {
            addCombining(c);
            return;
        }
        endMarkRun();
        if (isC0OrDelete(c))
            addMark(nameOf(c));
        else if (showsAsCode(c))
            addMark(codeOf(c));
        else
            append(c);
    }

    QString finished()
    {
        endMarkRun();
        return std::move(m_shown);
    }

private:
    // Every mark goes through here, so that its place is known.
    void addMark(const QString &mark)
    {
        if (m_marks)
            m_marks->append({m_shown.size(), mark.size()});
        m_shown += mark;
    }

    void addCombining(char32_t c)
    {
        if (m_marksInRun++ < MostMarksShown)
            append(c);
    }

    void endMarkRun()
    {
        if (m_marksInRun > MostMarksShown)
            addMark(leftOutMarks(m_marksInRun - MostMarksShown));
        m_marksInRun = 0;
    }

    void append(char32_t c)
    {
        if (QChar::requiresSurrogates(c)) {
            m_shown += QChar(QChar::highSurrogate(c));
            m_shown += QChar(QChar::lowSurrogate(c));
        } else {
            m_shown += QChar(char16_t(c));
        }
    }

    QString m_shown;
    qsizetype m_marksInRun = 0;
    LineBreaks m_breaks;
    MarkSpans *m_marks;
};

// Walks decoded text and the bytes shown as no character between its
// characters in the order of the payload.
class Marking
{
public:
    Marking(const DecodedText &decoded, ShownText &shown)
        : m_text(decoded.text)
        , m_unshown(decoded.unshown)
        , m_shown(shown)
    {
    }

    void run()
    {
        const qsizetype size = m_text.size();
        for (qsizetype i = 0; i < size;) {
            showUnshownAt(i);
            i = showFrom(i);
        }
        showUnshownAt(size);
    }

private:
    qsizetype nextUnshown() const
    {
        return m_nextUnshown < m_unshown.size() ? m_unshown[m_nextUnshown].at : m_text.size();
    }

    void showUnshownAt(qsizetype i)
    {
        while (m_nextUnshown < m_unshown.size() && m_unshown[m_nextUnshown].at <= i)
            m_shown.addUnshown(m_unshown[m_nextUnshown++]);
    }

    // Shows what starts at i; returns where the next thing starts.
    qsizetype showFrom(qsizetype i)
    {
        const qsizetype stop = nextUnshown();
        // Printable ASCII, by far the most common, shows as it is.
        qsizetype end = i;
        while (end < stop && isPrintableAscii(m_text[end].unicode()))
            ++end;
        if (end > i) {
            m_shown.addPlain(QStringView(m_text).sliced(i, end - i));
            return end;
        }
        char32_t c = m_text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < stop && m_text[i + 1].isLowSurrogate()) {
            m_shown.add(QChar::surrogateToUcs4(m_text[i], m_text[i + 1]));
            return i + 2;
        }
        if (c == u'\r') {
            // CR LF, or a lone CR, ends a line.
            const bool crLf = i + 1 < stop && m_text[i + 1] == u'\n';
            m_shown.lineBreak(true, crLf);
            return i + (crLf ? 2 : 1);
        }
        if (c == u'\n')
            m_shown.lineBreak(false, true);
        else
            m_shown.add(c);
        return i + 1;
    }

    const QString &m_text;
    const QList<DecodedText::Unshown> &m_unshown;
    ShownText &m_shown;
    qsizetype m_nextUnshown = 0;
};

bool allPrintableAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char byte) { return isPrintableAscii(char16_t(uchar(byte))); });
}

bool allPrintableAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return isPrintableAscii(c.unicode()); });
}

QString textOf(const QByteArray &payload, const TextEncoding &encoding, LineBreaks breaks,
               MarkSpans *marks)
{
    // Text that shows as it is costs no more than a copy.
    if (encoding.isUtf8() && allPrintableAscii(payload))
        return QString::fromLatin1(payload);
    DecodedText decoded = encoding.decode(payload);
    if (decoded.unshown.isEmpty() && allPrintableAscii(decoded.text))
        return std::move(decoded.text);
    ShownText shown(decoded.text.size(), breaks, marks);
    Marking(decoded, shown).run();
    return shown.finished();
}

} // namespace

QString logText(const QByteArray &payload, PayloadForm form, MarkSpans *marks)
{
    return logText(payload, form, TextEncoding(), LineBreaks::Break, marks);
}

QString logText(const QByteArray &payload, PayloadForm form, const TextEncoding &encoding,
                LineBreaks breaks, MarkSpans *marks)
{
    if (marks)
        marks->clear();
    if (form == PayloadForm::Hex)
        return QString::fromLatin1(StrToHex(payload));
    return textOf(payload, encoding, breaks, marks);
}
