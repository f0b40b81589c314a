// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QPlainTextEdit>

class QTextBlock;
class QTextCursor;
class QTextDocument;

// The send box: a plain text box whose text() is exactly what was typed or
// pasted. Its line breaks (Enter, and LF, CR LF or a lone CR in inserted
// text) read as '\n'; every other character reads as itself, the no-break
// space, U+2028 and U+2029 included.
//
// A text document cannot hold every character as it is, and it lays out a
// whole block at every change, so the box keeps its text in this form:
// - a line break is a U+2028 inside a block;
// - a character the document would turn into a block break or a line break
//   (U+2028, U+2029 and the document's frame markers U+FDD0 and U+FDD1) is a
//   stand-in that shows what it is (U+2028 as "↵", U+2029 as "¶", dotted
//   underline) and carries the character it stands for;
// - the text is cut into pieces of about PieceLength characters, each a block
//   of its own, and the cuts are no part of the text. So pasting or typing
//   into megabytes of text lays out one piece, not the whole line.
class SendBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit SendBox(QWidget *parent = nullptr);

    // The box's text, each line break as '\n'.
    QString text() const;

public slots:
    // Like QPlainTextEdit's own, which they hide, but every character is
    // kept as itself.
    void setPlainText(const QString &text);
    void insertPlainText(const QString &text);

protected:
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void prepareToType();
    void insertAtCursor(const QString &text);
    bool deleteAcrossPieceCut(const QKeyEvent *event);
};

namespace sendbox {

// Characters a piece holds before the text is cut into the next piece.
inline constexpr int PieceLength = 4096;

// Whether the block goes on with the text of the block before it: the cut
// between them is no line break.
bool continuesPiece(const QTextBlock &block);

// Inserts text at the cursor, in place of its selection, in the send box's
// form, as one undo step. The cursor ends after the inserted text.
void insertExactText(QTextCursor &cursor, const QString &text);

// The text between two positions of a document in the send box's form, each
// line break as '\n'.
QString exactText(const QTextDocument &document, int from, int to);
QString exactText(const QTextDocument &document);

} // namespace sendbox
