// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/sendbox.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace sendbox {

namespace {

// On a stand-in: the character it stands for.
constexpr int StandsFor = QTextFormat::UserProperty + 1;
// On the separator that starts a block: the block continues the text of the
// one before it, with no line break between them.
constexpr int PieceCut = QTextFormat::UserProperty + 2;

constexpr char16_t LineBreak = QChar::LineSeparator;

bool needsStandIn(char16_t c)
{
    return c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == 0xFDD0
        || c == 0xFDD1;
}

char16_t standInFor(char16_t c)
{
    switch (c) {
    case QChar::LineSeparator: return u'\u21B5';
    case QChar::ParagraphSeparator: return u'\u00B6';
    default: return QChar::ReplacementCharacter;
    }
}

QTextCharFormat standInFormat(char16_t c)
{
    QTextCharFormat format;
    format.setProperty(StandsFor, int(c));
    format.setUnderlineStyle(QTextCharFormat::DotLine);
    return format;
}

QTextCharFormat pieceCutFormat()
{
    QTextCharFormat format;
    format.setProperty(PieceCut, true);
    return format;
}

// The text as the document takes it, line breaks as U+2028. The characters
// that need a stand-in are still themselves here; their places are listed in
// order, and insertRun puts the stand-ins in.
struct HeldText
{
    QString text;
    QList<qsizetype> standIns;
};

HeldText heldTextOf(const QString &text)
{
    HeldText held;
    held.text.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                ++i;
            held.text += QChar(LineBreak);
        } else if (needsStandIn(c)) {
            held.standIns.append(held.text.size());
            held.text += QChar(c);
        } else {
            held.text += QChar(c);
        }
    }
    return held;
}

bool insideCluster(const QString &text, qsizetype i)
{
    if (text[i].isLowSurrogate())
        return true;
    if (text[i].isHighSurrogate() && i + 1 < text.size())
        return QChar::isMark(QChar::surrogateToUcs4(text[i], text[i + 1]));
    return text[i].isMark();
}

// Where the piece that starts at `start` and may hold `room` characters ends:
// after a line break or a space in its second half if it has one, else before
// a character that starts a new cluster, else at the room's end (never inside
// a surrogate pair).
qsizetype pieceEnd(const QString &text, qsizetype start, qsizetype room)
{
    const qsizetype limit = start + room;
    if (limit >= text.size())
        return text.size();
    const qsizetype half = start + room / 2;
    for (const char16_t breakAfter : {LineBreak, u' '}) {
        for (qsizetype end = limit; end > half; --end)
            if (text[end - 1] == breakAfter)
                return end;
    }
    for (qsizetype end = limit; end > half; --end)
        if (!insideCluster(text, end))
            return end;
    if (text[limit].isLowSurrogate())
        return limit - 1 > start ? limit - 1 : limit + 1;
    return limit;
}

void insertPieceCut(QTextCursor &cursor)
{
    cursor.insertBlock(cursor.blockFormat(), pieceCutFormat());
}

// Inserts held.text[from, to), each stand-in with its own format.
void insertRun(QTextCursor &cursor, const HeldText &held, qsizetype from, qsizetype to,
               qsizetype &nextStandIn)
{
    const QTextCharFormat plain;
    while (from < to) {
        const qsizetype standIn =
            nextStandIn < held.standIns.size() ? held.standIns[nextStandIn] : to;
        const qsizetype plainEnd = std::min(standIn, to);
        if (plainEnd > from)
            cursor.insertText(held.text.sliced(from, plainEnd - from), plain);
        if (plainEnd == to)
            return;
        const char16_t c = held.text[standIn].unicode();
        cursor.insertText(QString(QChar(standInFor(c))), standInFormat(c));
        ++nextStandIn;
        from = standIn + 1;
    }
}

void appendExact(QString &exact, const QString &held, const QTextCharFormat &format)
{
    if (!format.hasProperty(StandsFor)) {
        for (const QChar c : held)
            exact += c == LineBreak ? QChar(u'\n') : c;
        return;
    }
    const char16_t standsFor = char16_t(format.intProperty(StandsFor));
    for (const QChar c : held)
        exact += c == standInFor(standsFor) ? QChar(standsFor) : c;
}

} // namespace

bool continuesPiece(const QTextBlock &block)
{
    return block.isValid() && block.position() > 0 && block.charFormat().hasProperty(PieceCut);
}

void insertExactText(QTextCursor &cursor, const QString &text)
{
    const HeldText held = heldTextOf(text);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    qsizetype inPiece = cursor.positionInBlock();
    const qsizetype after = cursor.block().length() - 1 - inPiece;
    qsizetype nextStandIn = 0;
    for (qsizetype start = 0; start < held.text.size();) {
        if (inPiece >= PieceLength) {
            insertPieceCut(cursor);
            inPiece = 0;
        }
        const qsizetype end = pieceEnd(held.text, start, PieceLength - inPiece);
        insertRun(cursor, held, start, end, nextStandIn);
        inPiece += end - start;
        start = end;
    }
    // What followed the cursor goes on in a piece of its own if the two
    // together would make a long one.
    if (after > 0 && inPiece > 0 && inPiece + after > PieceLength)
        insertPieceCut(cursor);
    cursor.endEditBlock();
}

QString exactText(const QTextDocument &document, int from, int to)
{
    QString exact;
    exact.reserve(std::max(0, to - from));
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        // The separator before this block lies inside the range.
        if (block.position() > from && !continuesPiece(block))
            exact += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(fragment.position(), from);
            const int end = std::min(fragment.position() + fragment.length(), to);
            if (start < end)
                appendExact(exact, fragment.text().sliced(start - fragment.position(), end - start),
                            fragment.charFormat());
        }
    }
    return exact;
}

QString exactText(const QTextDocument &document)
{
    return exactText(document, 0, document.characterCount() - 1);
}

} // namespace sendbox

namespace {

bool needsExactInsertion(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator || c == u'\uFDD0' || c == u'\uFDD1';
    });
}

bool isLineBreakKey(const QKeyEvent *event)
{
    return event->matches(QKeySequence::InsertParagraphSeparator)
        || event->matches(QKeySequence::InsertLineSeparator);
}

bool isTypedText(const QKeyEvent *event)
{
    return !event->text().isEmpty()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// Text that QPlainTextEdit itself inserts for a key.
bool insertsText(const QKeyEvent *event)
{
    const QChar first = event->text().isEmpty() ? QChar() : event->text().front();
    return isTypedText(event) && (first.isPrint() || first == u'\t');
}

} // namespace

SendBox::SendBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
}

QString SendBox::text() const
{
    return sendbox::exactText(*document());
}

void SendBox::setPlainText(const QString &text)
{
    // Like QPlainTextEdit: the new text cannot be undone, and the cursor
    // starts at its beginning.
    QTextDocument *doc = document();
    const bool undoable = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    sendbox::insertExactText(cursor, text);
    doc->setUndoRedoEnabled(undoable);
    doc->setModified(false);
    setTextCursor(QTextCursor(doc));
}

void SendBox::insertPlainText(const QString &text)
{
    insertAtCursor(text);
}

void SendBox::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText())
        insertAtCursor(source->text());
}

QMimeData *SendBox::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *data = new QMimeData;
    data->setText(sendbox::exactText(*document(), cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void SendBox::keyPressEvent(QKeyEvent *event)
{
    if (!isReadOnly()) {
        if (isLineBreakKey(event)) {
            insertAtCursor(QStringLiteral("\n"));
            event->accept();
            return;
        }
        if (isTypedText(event) && needsExactInsertion(event->text())) {
            insertAtCursor(event->text());
            event->accept();
            return;
        }
        if (deleteAcrossPieceCut(event)) {
            event->accept();
            return;
        }
        if (insertsText(event))
            prepareToType();
    }
    QPlainTextEdit::keyPressEvent(event);
}

void SendBox::inputMethodEvent(QInputMethodEvent *event)
{
    if (isReadOnly() || !needsExactInsertion(event->commitString())) {
        if (!isReadOnly() && !event->commitString().isEmpty())
            prepareToType();
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent preeditOnly(event->preeditString(), event->attributes());
    preeditOnly.setCommitString(QString(), event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&preeditOnly);
    insertAtCursor(event->commitString());
    event->accept();
}

// Typed text goes in plain, not in the format of a stand-in or of a piece
// cut next to the cursor, which it would take on otherwise.
void SendBox::prepareToType()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        cursor.removeSelectedText();
        setTextCursor(cursor);
    }
    setCurrentCharFormat(QTextCharFormat());
}

void SendBox::insertAtCursor(const QString &text)
{
    QTextCursor cursor = textCursor();
    sendbox::insertExactText(cursor, text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

// Backspace at the start of a piece, or Delete at the end of one, removes the
// character beyond the cut, not the cut, which is no part of the text.
bool SendBox::deleteAcrossPieceCut(const QKeyEvent *event)
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return false;
    const bool backspace =
        event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    const bool forward = event->matches(QKeySequence::Delete);
    QTextBlock block = cursor.block();
    if (backspace && cursor.atBlockStart() && sendbox::continuesPiece(block)) {
        cursor.movePosition(QTextCursor::PreviousCharacter);
        cursor.deletePreviousChar();
    } else if (forward && cursor.atBlockEnd() && sendbox::continuesPiece(block.next())) {
        cursor.movePosition(QTextCursor::NextCharacter);
        cursor.deleteChar();
    } else {
        return false;
    }
    setTextCursor(cursor);
    return true;
}
