// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/payloadtext.h"

#include "ui/hexcodec.h"

#include <QStringDecoder>

QByteArray sendPayload(const QString &sendBoxText, PayloadForm form)
{
    QString text = sendBoxText;
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray bytes = text.toUtf8();
    return form == PayloadForm::Hex ? HexToStr(bytes) : bytes;
}

namespace {

constexpr char32_t ControlPictures = 0x2400;
constexpr char32_t DeletePicture = 0x2421;

bool isC0OrDelete(char32_t c)
{
    return c < 0x20 || c == 0x7f;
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

QString codeOf(char32_t c)
{
    return QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

QString leftOutMarks(qsizetype count)
{
    return count == 1 ? QStringLiteral("<+1 mark>") : QStringLiteral("<+%1 marks>").arg(count);
}

// Builds the shown text one code point at a time.
class ShownText
{
public:
    explicit ShownText(qsizetype sizeHint) { m_shown.reserve(sizeHint); }

    void lineBreak()
    {
        endMarkRun();
        m_shown += QLatin1Char('\n');
    }

    void add(char32_t c)
    {
        if (QChar::isMark(c) && !drawsNothing(c)) {
            addMark(c);
            return;
        }
        endMarkRun();
        if (isC0OrDelete(c))
            append(c == 0x7f ? DeletePicture : ControlPictures + c);
        else if (showsAsCode(c))
            m_shown += codeOf(c);
        else
            append(c);
    }

    QString finished()
    {
        endMarkRun();
        return std::move(m_shown);
    }

private:
    void addMark(char32_t c)
    {
        if (m_marksInRun++ < MostMarksShown)
            append(c);
    }

    void endMarkRun()
    {
        if (m_marksInRun > MostMarksShown)
            m_shown += leftOutMarks(m_marksInRun - MostMarksShown);
        m_marksInRun = 0;
    }

    void append(char32_t c) { m_shown += QChar::fromUcs4(c); }

    QString m_shown;
    qsizetype m_marksInRun = 0;
};

// UTF-8 with invalid bytes as U+FFFD, like QString::fromUtf8, except that a
// leading byte-order mark is kept as a character.
QString decoded(const QByteArray &payload)
{
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless
                            | QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(payload);
}

QString textOf(const QByteArray &payload)
{
    const QString text = decoded(payload);
    ShownText shown(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        char32_t c = text[i].unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        if (c == u'\r') {
            // CR LF, or a lone CR, ends a line.
            if (i + 1 < size && text[i + 1] == u'\n')
                ++length;
            shown.lineBreak();
        } else if (c == u'\n') {
            shown.lineBreak();
        } else {
            shown.add(c);
        }
        i += length;
    }
    return shown.finished();
}

} // namespace

QString logText(const QByteArray &payload, PayloadForm form)
{
    return form == PayloadForm::Hex ? QString::fromLatin1(StrToHex(payload)) : textOf(payload);
}
