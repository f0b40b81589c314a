// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/loglayout.h"

#include "ui/linestyle.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <cmath>

// Lays out blocks when their size is asked for. The setters only store a value and request a
// repaint; blockBoundingRect then compares a block's present layout with its style and calls
// layOut where they differ. Dump lines report their width as they are laid out, and documentSize
// grows to the widest until the document is emptied. A block's user data must be a LineStyle or
// null, as it is cast unchecked.
LogLayout::LogLayout(QTextDocument *document)
    : QPlainTextDocumentLayout(document)
{
}

void LogLayout::setIndent(qreal indent)
{
    if (indent == m_indent)
        return;
    m_indent = indent;
    restyle();
}

void LogLayout::setWidth(qreal width)
{
    if (width == m_width)
        return;
    m_width = width;
    restyle();
}

void LogLayout::setDumpFormat(const QTextCharFormat &format)
{
    m_dumpFormat = format;
    restyle();
}

void LogLayout::setMarkFormat(const QTextCharFormat &format)
{
    m_markFormat = format;
    restyle();
}

// Every block is laid out again when next shown.
void LogLayout::restyle()
{
    // This only asks for a repaint; laidOutAsStyled then decides block by block whether the old
    // rows still stand.
    requestUpdate();
}

QList<QTextLayout::FormatRange> LogLayout::formatsOf(const QTextBlock &block) const
{
    const auto *style = static_cast<const LineStyle *>(block.userData());
    if (!style)
        return {};
    // What the user typed into a line may have shortened it.
    const int length = block.length() - 1;
    // Ranges that start past the text are dropped and the rest cut to it: in a line of 10
    // characters, a mark at 8 of length 5 is drawn over 2.
    QList<QTextLayout::FormatRange> formats;
    if (style->dumpFrom >= 0 && style->dumpFrom < length)
        formats.append({int(style->dumpFrom), length - int(style->dumpFrom), m_dumpFormat});
    for (const MarkSpan &mark : style->marks) {
        if (mark.start < length)
            formats.append({int(mark.start),
                            int(std::min<qsizetype>(mark.length, length - mark.start)),
                            m_markFormat});
    }
    return formats;
}

qreal LogLayout::availableWidth() const
{
    // A width of 0 means none is set yet, and lines then run practically without limit.
    return (m_width > 0 ? m_width : qreal(INT_MAX)) - 2 * document()->documentMargin();
}

qreal LogLayout::rowIndent(const QTextBlock &block) const
{
    if (block.userState() != HangingIndent)
        return 0;
    // However narrow the box, a row keeps room for its text.
    return std::min(m_indent, availableWidth() / 2);
}

namespace {

bool isDump(const QTextBlock &block)
{
    const auto *style = static_cast<const LineStyle *>(block.userData());
    return style && style->dumpFrom >= 0;
}

} // namespace

// No flag is stored: the layout itself shows what it was made with. The first row's width tells
// the box's width, the second row's place the indent. The document's default wrap mode must not be
// NoWrap, or each block without a dump would be laid out again at every call.
bool LogLayout::laidOutAsStyled(const QTextBlock &block) const
{
    const QTextLayout *layout = block.layout();
    if (layout->lineCount() == 0 || layout->formats() != formatsOf(block))
        return false;
    if ((layout->textOption().wrapMode() == QTextOption::NoWrap) != isDump(block))
        return false;
    const qreal margin = document()->documentMargin();
    return layout->lineAt(0).width() == availableWidth()
        && (layout->lineCount() == 1 || layout->lineAt(1).x() == margin + rowIndent(block));
}

// As QPlainTextDocumentLayout lays out a block, but each row after the first
// starts at the block's indent.
void LogLayout::layOut(const QTextBlock &block)
{
    QTextDocument *document = this->document();
    QTextLayout *layout = block.layout();
    const QList<QTextLayout::FormatRange> formats = formatsOf(block);
    if (layout->formats() != formats)
        layout->setFormats(formats);
    QTextOption option = document->defaultTextOption();
    const bool dump = isDump(block);
    if (dump)
        option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);

    const qreal margin = document->documentMargin();
    const qreal width = availableWidth();
    const qreal indent = rowIndent(block);
    qreal height = 0;
    layout->beginLayout();
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        // The indent is taken off the row's width too, so that all rows end at the same right
        // edge. With a box of 300, a margin of 4 and an indent of 30, the first row starts at 4
        // and is 292 wide, the next starts at 34 and is 262 wide.
        const qreal x = row.lineNumber() == 0 ? 0 : indent;
        row.setLeadingIncluded(true);
        row.setLineWidth(width - x);
        row.setPosition(QPointF(margin + x, height));
        height += row.height();
        if (row.leading() < 0)
            height += std::ceil(row.leading());
    }
    layout->endLayout();
    if (dump)
        widenFor(2 * margin + layout->lineAt(0).naturalTextWidth());

    // The scroll range depends on the row count, so the signal goes out only when this block
    // changed it. A hidden block counts no rows.
    const int rowsBefore = document->lineCount();
    QTextBlock(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    if (document->lineCount() != rowsBefore)
        emit documentSizeChanged(documentSize());
}

void LogLayout::widenFor(qreal width)
{
    if (width <= m_widestDump)
        return;
    m_widestDump = width;
    emit documentSizeChanged(documentSize());
}

QSizeF LogLayout::documentSize() const
{
    const QSizeF size = QPlainTextDocumentLayout::documentSize();
    return {std::max(size.width(), std::ceil(m_widestDump)), size.height()};
}

// Once the log is emptied, it is as wide as the box again.
void LogLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    // An empty document still holds its final block separator, hence 1. The width is reset before
    // the base class reacts, so that sizes it reports are already the narrow ones.
    if (document()->characterCount() <= 1)
        m_widestDump = 0;
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
}

QRectF LogLayout::blockBoundingRect(const QTextBlock &block) const
{
    // Laying out inside a const query keeps the layout lazy; the base class then finds rows in
    // place and measures those.
    if (block.isValid() && !laidOutAsStyled(block))
        const_cast<LogLayout *>(this)->layOut(block);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}
