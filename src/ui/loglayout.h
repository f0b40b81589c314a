// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QPlainTextDocumentLayout>
#include <QTextCharFormat>
#include <QTextLayout>

// The receive log's layout: lazy, line by line, as QPlainTextDocumentLayout
// lays out a plain text box (only what is shown, so a flood costs no layout
// of what scrolls by unseen), with what that layout leaves out:
// - a block whose user state is HangingIndent has a hanging indent: its
//   wrapped rows start indent() from the left edge, under its text rather
//   than at the edge where a datagram's first line starts;
// - a block's LineStyle draws its hex dump in the dump format and its marks
//   in the mark format;
// - a hex dump's line never wraps: its columns stay in line, and the
//   document grows as wide as the widest such line, so that the box scrolls
//   sideways where it is narrower.
class LogLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    static constexpr int HangingIndent = 1;

    explicit LogLayout(QTextDocument *document);

    qreal indent() const { return m_indent; }
    void setIndent(qreal indent);
    // The width lines wrap at: the box's viewport's.
    void setWidth(qreal width);
    void setDumpFormat(const QTextCharFormat &format);
    void setMarkFormat(const QTextCharFormat &format);

    QRectF blockBoundingRect(const QTextBlock &block) const override;
    QSizeF documentSize() const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    QList<QTextLayout::FormatRange> formatsOf(const QTextBlock &block) const;
    qreal availableWidth() const;
    qreal rowIndent(const QTextBlock &block) const;
    bool laidOutAsStyled(const QTextBlock &block) const;
    void layOut(const QTextBlock &block);
    void widenFor(qreal width);
    void restyle();

    qreal m_indent = 0;
    qreal m_width = 0;
    qreal m_widestDump = 0; // of the dump lines laid out, with margins
    QTextCharFormat m_dumpFormat;
    QTextCharFormat m_markFormat;
};
