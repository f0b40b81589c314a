// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/logbox.h"

#include "core/bidiisolates.h"
#include "ui/loglayout.h"
#include "core/hexdump.h"
#include "core/loglineformat.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>

LogBox::LogBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    auto *document = new QTextDocument(this);
    m_layout = new LogLayout(document);
    // Must come before setDocument(), which accepts only a document that already has a plain text
    // layout.
    document->setDocumentLayout(m_layout);
    setDocument(document);
    m_layout->setWidth(viewport()->width());
    styleLayout();
}

void LogBox::takeLogFonts()
{
    QFont withFallbacks = font();
    withFallbacks.setFamilies(LogFonts::textFamilies(withFallbacks.families()));
    setFont(withFallbacks);
    warmFonts();
}

QFont LogBox::dumpFont() const
{
    QFont dump = font();
    dump.setFamilies(LogFonts::dumpFamilies());
    dump.setFixedPitch(true);
    dump.setPointSizeF(dumpPointSize());
    return dump;
}

// Until fitDumpLines() has run, the fitted size is zero and the box's own size serves.
qreal LogBox::dumpPointSize() const
{
    return m_dumpPointSize > 0 ? m_dumpPointSize : font().pointSizeF();
}

// Finds the largest size, in quarter points and no larger than the box's font, at which a full
// dump line fits in width. At 10 points, a line of 500 pixels and room for 430 give 8.6, rounded
// down to 8.5; the loop then takes off quarters while the measured line is still too wide.
void LogBox::fitDumpLines(int width)
{
    // Any full line is as wide as any other in a fixed-width font.
    const QString line = hexDump(QByteArray(16, 'W')).constFirst();
    // What is left after the margins on both sides and the indent of wrapped rows.
    const qreal room = width - 2 * document()->documentMargin()
        - QFontMetricsF(font()).horizontalAdvance(LogLineFormat::ContinuationMark);
    QFont dump = font();
    dump.setFamilies(LogFonts::dumpFamilies());
    dump.setFixedPitch(true);
    const qreal widthAtBoxSize = QFontMetricsF(dump).horizontalAdvance(line);
    qreal size = font().pointSizeF();
    if (widthAtBoxSize > room && room > 0) {
        // Glyph widths round to pixels, so the proportion is only a first guess.
        size = std::floor(size * room / widthAtBoxSize * 4) / 4;
        for (dump.setPointSizeF(size);
             size > 1 && QFontMetricsF(dump).horizontalAdvance(line) > room;
             dump.setPointSizeF(size))
            size -= 0.25;
    }
    // The lower bound may leave a line wider than the room, which then wraps. A box font smaller
    // than that bound is itself the bound, so dumps never grow beyond the box's text.
    m_dumpPointSize = std::max(size, std::min(SmallestDumpPointSize, font().pointSizeF()));
    styleLayout();
}

void LogBox::showEvent(QShowEvent *event)
{
    // Fitted at the first showing, when the viewport has its width. A size already set is kept, so
    // hiding and showing again does not change it.
    if (m_dumpPointSize == 0)
        fitDumpLines(viewport()->width());
    QPlainTextEdit::showEvent(event);
}

qint64 LogBox::warmFonts()
{
    const QFont dump = dumpFont();
    // The dump font is warmed with just the few characters given here, the box's font with all the
    // needed scripts.
    return m_fonts.warm(font(), LogFonts::neededScripts())
        + m_fonts.warm(dump, QStringLiteral("0123456789ABCDEF |.~"));
}

void LogBox::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // Indent and dump size depend on the font, the mark colour on the palette, so either change
    // means styling anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        styleLayout();
}

// Wrapped rows line up with the text after a continuation mark; marks are
// drawn in a colour that stands out from the text on either a light or a
// dark background.
void LogBox::styleLayout()
{
    m_layout->setIndent(QFontMetricsF(font()).horizontalAdvance(LogLineFormat::ContinuationMark));
    QTextCharFormat dump;
    dump.setFontFamilies(LogFonts::dumpFamilies());
    dump.setFontFixedPitch(true);
    dump.setFontPointSize(dumpPointSize());
    m_layout->setDumpFormat(dump);
    QTextCharFormat mark;
    // Lightness runs from 0 to 255: a white base gives the dark mark colour, a base of 40 the
    // bright one.
    const bool darkBackground = palette().color(QPalette::Base).lightness() < 128;
    mark.setForeground(darkBackground ? QColor(0xff, 0x8a, 0xc4) : QColor(0xb0, 0x00, 0x58));
    m_layout->setMarkFormat(mark);
}

void LogBox::resizeEvent(QResizeEvent *event)
{
    // Lines wrap where the box's own layout would wrap them.
    m_layout->setWidth(viewport()->width());
    QPlainTextEdit::resizeEvent(event);
}

// Copied text leaves without the isolates, so it can differ from the document's characters. The
// caller owns the returned object.
QMimeData *LogBox::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(withoutIsolates(textCursor().selection().toPlainText()));
    return data;
}

void LogBox::insertFromMimeData(const QMimeData *source)
{
    // The size counts UTF-16 units, not characters. Past this check the text is longer than
    // MostPasted, so the index used for the cut is in range.
    if (!source->hasText() || source->text().size() <= MostPasted) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QString text = source->text();
    // Never half a character.
    text.truncate(text[MostPasted - 1].isHighSurrogate() ? MostPasted - 1 : MostPasted);
    // The source is const and belongs to the caller, so the shortened text goes into an object of
    // its own.
    QMimeData cut;
    cut.setText(text);
    QPlainTextEdit::insertFromMimeData(&cut);
}
