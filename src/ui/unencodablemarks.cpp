// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/unencodablemarks.h"

#include "core/payloadencoder.h"
#include "ui/sendbox.h"
#include "core/unencodabletext.h"

#include <QTextBlock>

#include <algorithm>

namespace {

// On the formats of these marks, telling them from other extra selections.
constexpr int UnencodableMark = QTextFormat::UserProperty + 0x454E;

using Selections = QList<QTextEdit::ExtraSelection>;

bool isOurs(const QTextEdit::ExtraSelection &selection)
{
    return selection.format.hasProperty(UnencodableMark);
}

Selections othersOf(const QPlainTextEdit &box)
{
    Selections others = box.extraSelections();
    others.removeIf(isOurs);
    return others;
}

QTextCharFormat markFormat()
{
    QTextCharFormat format;
    format.setProperty(UnencodableMark, true);
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(Qt::red);
    format.setBackground(QColor(255, 200, 200));
    return format;
}

// Where the character at index of the box's text() lies in its document:
// each block holds its characters one for one, and the break between two
// blocks is a '\n' of the text unless it only cuts a long line into pieces.
int documentPosition(const QTextDocument &document, qsizetype index)
{
    qsizetype blockStart = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const qsizetype length = block.length() - 1;
        if (index <= blockStart + length)
            return block.position() + int(index - blockStart);
        blockStart += length;
        if (!sendbox::continuesPiece(block.next()))
            ++blockStart;
    }
    return document.characterCount() - 1;
}

} // namespace

UnencodableMarks::UnencodableMarks(SendBox *box)
    : QObject(box)
    , m_box(box)
{
    connect(box, &QPlainTextEdit::textChanged, this, &UnencodableMarks::clear);
}

QByteArray UnencodableMarks::payload(const PayloadEncoder &encoder, PayloadForm form)
{
    try {
        return encoder.encode(m_box->text(), form);
    } catch (const UnencodableText &refused) {
        mark(refused.spans());
        throw;
    }
}

void UnencodableMarks::mark(const QList<TextSpan> &spans)
{
    Selections selections = othersOf(*m_box);
    const QTextDocument &document = *m_box->document();
    for (const TextSpan &span : spans) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(m_box->document());
        selection.cursor.setPosition(documentPosition(document, span.start));
        selection.cursor.setPosition(documentPosition(document, span.start + span.length),
                                     QTextCursor::KeepAnchor);
        selection.format = markFormat();
        selections.append(selection);
    }
    m_box->setExtraSelections(selections);
}

void UnencodableMarks::clear()
{
    if (marked())
        m_box->setExtraSelections(othersOf(*m_box));
}

bool UnencodableMarks::marked() const
{
    const Selections selections = m_box->extraSelections();
    return std::any_of(selections.begin(), selections.end(), isOurs);
}
