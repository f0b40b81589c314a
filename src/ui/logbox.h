// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "ui/logfonts.h"

#include <QPlainTextEdit>

class LogLayout;

// The receive log's box: a plain text box whose lines ReceiveLog styles
// (hanging indents, hex dumps in a fixed-width font, marks in a colour of
// their own; see LogLayout) and whose right-to-left isolates are for display
// only: a copy gives the payloads' own characters. The dump's font is sized
// when the box is first shown so that a whole dump line (16 bytes, after a
// continuation mark) fits the box's width then, as far as it stays legible;
// dump lines never wrap, and a box too narrow for them scrolls sideways. A
// paste keeps at most MostPasted characters, so that typing into the log
// stays quick.
class LogBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr qsizetype MostPasted = 256 * 1024;

    explicit LogBox(QWidget *parent = nullptr);

    // The first block shown, even partly.
    using QPlainTextEdit::firstVisibleBlock;

    // Loads the fonts the log needs, on this (the GUI) thread, and returns
    // the milliseconds it took. The fonts of other scripts are left to Qt,
    // which loads those of a script the first time a line holds it: loaded
    // here in advance, they cost the window's thread tens to hundreds of
    // milliseconds a script in its first seconds, and loading them on another
    // thread spares this one nothing, as Qt keeps loaded fonts per thread.
    qint64 warmFonts();
    // Adds the log's fallback families to the box's font, all loaded before
    // the first datagram arrives (see warmFonts).
    void takeLogFonts();
    // Below this a dump is no longer legible: rather than shrink further, a
    // box too narrow for whole dump lines at this size scrolls sideways.
    static constexpr qreal SmallestDumpPointSize = 7;

    // Sizes the dump's font, at most the box's and at least
    // SmallestDumpPointSize, so that a whole dump line after a continuation
    // mark fits width (the viewport's) where it can.
    void fitDumpLines(int width);
    // The dump's font size in points; the box's until fitted.
    qreal dumpPointSize() const;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void styleLayout();

    QFont dumpFont() const;

    LogLayout *m_layout;
    qreal m_dumpPointSize = 0; // 0: the box's
    LogFonts m_fonts;
};
