#include "ui/receivelog.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

ReceiveLog::ReceiveLog(QPlainTextEdit *box, QObject *parent)
    : QObject(parent)
    , m_box(box)
{
    // An undo history would keep every trimmed line alive.
    m_box->setUndoRedoEnabled(false);
}

void ReceiveLog::append(const QString &line)
{
    m_pending.append(line);
    m_pendingCharacters += line.size();
    // Lines beyond what the log keeps would be trimmed on arrival anyway.
    if (m_pending.size() > 2 * KeptLines || m_pendingCharacters > 2 * KeptCharacters) {
        qsizetype drop = m_pending.size() - KeptLines;
        for (qsizetype i = 0; i < drop; ++i)
            m_pendingCharacters -= m_pending[i].size();
        m_pending.erase(m_pending.begin(), m_pending.begin() + drop);
    }
}

void ReceiveLog::flush()
{
    if (m_pending.isEmpty())
        return;
    QScrollBar *bar = m_box->verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();

    // Each line goes on a line of its own: into the last line when that is
    // empty, and after a line break when it is not.
    QTextDocument *document = m_box->document();
    const bool lastLineEmpty = document->lastBlock().length() <= 1;
    const QString joined = m_pending.join(QLatin1Char('\n'));
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertText(lastLineEmpty ? joined + QLatin1Char('\n') : QLatin1Char('\n') + joined);
    m_pending.clear();
    m_pendingCharacters = 0;

    trimIfFull();
    if (following)
        bar->setValue(bar->maximum());
}

void ReceiveLog::clear()
{
    m_pending.clear();
    m_pendingCharacters = 0;
    m_box->clear();
}

// Trimming a document line by line from the front costs tens of
// microseconds a line, so the log grows to twice its caps and is then cut
// back in one go: one removal of everything before the first kept line, in a
// single edit block. Rebuilding the document from its newest part instead
// costs several times as much (the whole text is copied out and laid in
// again), long enough to hold up the window under a flood.
void ReceiveLog::trimIfFull()
{
    QTextDocument *document = m_box->document();
    if (document->blockCount() <= 2 * KeptLines && document->characterCount() <= 2 * KeptCharacters)
        return;

    const int firstKept = document->blockCount() - KeptLines;
    qsizetype from = document->findBlockByNumber(firstKept).position();
    // The text's length, the document's closing paragraph separator not counted.
    const qsizetype length = document->characterCount() - 1;
    if (length - from > KeptCharacters) {
        const QString text = document->toRawText();
        const qsizetype lineStart = text.indexOf(QChar::ParagraphSeparator, length - KeptCharacters);
        from = lineStart < 0 ? length : lineStart + 1;
    }
    const int removedBlocks = document->findBlock(int(from)).blockNumber();

    QScrollBar *bar = m_box->verticalScrollBar();
    const int firstVisible = bar->value();
    const int cursor = m_box->textCursor().position();

    QTextCursor removal(document);
    removal.beginEditBlock();
    removal.setPosition(int(from), QTextCursor::KeepAnchor);
    removal.removeSelectedText();
    removal.endEditBlock();

    QTextCursor restored(document);
    restored.setPosition(std::clamp<int>(cursor - int(from), 0, document->characterCount() - 1));
    m_box->setTextCursor(restored);
    bar->setValue(std::max(0, firstVisible - removedBlocks));
}
