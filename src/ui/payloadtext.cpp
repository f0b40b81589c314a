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

// Marks that draw nothing of their own yet are no controls or format
// characters: the combining grapheme joiner, the Hangul fillers and the
// Khmer inherent vowels.
bool isInvisibleFiller(char32_t c)
{
    switch (c) {
    case 0x034F:
    case 0x115F:
    case 0x1160:
    case 0x17B4:
    case 0x17B5:
    case 0x3164:
    case 0xFFA0: return true;
    default: return false;
    }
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
    default: return isInvisibleFiller(c);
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
        if (QChar::isMark(c) && !isInvisibleFiller(c)) {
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
