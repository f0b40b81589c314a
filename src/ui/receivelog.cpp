// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/receivelog.h"

#include "ui/follownewest.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

ReceiveLog::ReceiveLog(QPlainTextEdit *box)
    : m_box(box)
{
    // An undo history would keep every trimmed line alive.
    m_box->setUndoRedoEnabled(false);
}

void ReceiveLog::append(const QString &entry, bool counted)
{
    push({entry, std::nullopt, entry.count(QLatin1Char('\n')) + 1, entry.size(), counted});
}

void ReceiveLog::append(LogLineFormat::Deferred entry, bool counted)
{
    const qsizetype lines = entry.lines();
    const qsizetype characters = entry.characters();
    push({QString(), std::move(entry), lines, characters, counted});
}

void ReceiveLog::push(Entry entry)
{
    m_pendingLines += entry.lines;
    m_pendingCharacters += entry.characters + 1;
    m_pending.push_back(std::move(entry));
    // Entries beyond what the box keeps would be cut on arrival anyway.
    while (m_pending.size() > 1
           && (m_pendingLines > KeptLines || m_pendingCharacters > KeptCharacters))
        dropOldestPending();
}

void ReceiveLog::dropOldestPending()
{
    m_pendingLines -= m_pending.front().lines;
    m_pendingCharacters -= m_pending.front().characters + 1;
    m_pending.pop_front();
}

void ReceiveLog::flush()
{
    write(m_pendingCharacters);
}

bool ReceiveLog::flushBatch()
{
    write(BatchCharacters);
    return !m_pending.empty();
}

void ReceiveLog::write(qsizetype maxCharacters)
{
    if (m_pending.empty())
        return;
    FollowNewest follow(m_box);

    // Each entry goes on a line of its own: into the last line when that is
    // empty, and after a line break when it is not.
    QTextDocument *document = m_box->document();
    const bool lastLineEmpty = document->lastBlock().length() <= 1;
    QString joined;
    joined.reserve(std::min(m_pendingCharacters, maxCharacters + 64 * 1024) + 1);
    bool breakFirst = !lastLineEmpty;
    qint64 written = 0;
    qint64 counted = 0;
    while (!m_pending.empty() && (written == 0 || joined.size() < maxCharacters)) {
        if (breakFirst)
            joined += QLatin1Char('\n');
        joined += m_pending.front().text();
        breakFirst = true;
        counted += m_pending.front().counted ? 1 : 0;
        dropOldestPending();
        ++written;
    }
    if (lastLineEmpty)
        joined += QLatin1Char('\n');
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertText(joined);
    m_shownEntries += counted;

    follow.removedAbove(trimIfFull());
}

void ReceiveLog::clear()
{
    m_pending.clear();
    m_pendingLines = 0;
    m_pendingCharacters = 0;
    m_box->clear();
}

// Trimming a document line by line from the front costs tens of
// microseconds a line, so the log grows by a batch past its caps and is then
// cut back in one go: one removal of everything before the first kept line,
// in a single edit block. Returns the number of lines removed.
int ReceiveLog::trimIfFull()
{
    QTextDocument *document = m_box->document();
    // The text's length, the document's closing paragraph separator not counted.
    const int length = document->characterCount() - 1;
    if (document->blockCount() <= 2 * KeptLines && length <= KeptCharacters + BatchCharacters)
        return 0;

    int from = document->findBlockByNumber(document->blockCount() - int(KeptLines)).position();
    if (length - from > KeptCharacters) {
        // The first line that starts within the newest KeptCharacters.
        const QTextBlock straddling = document->findBlock(length - int(KeptCharacters));
        from = straddling.position() >= length - KeptCharacters || !straddling.next().isValid()
            ? straddling.position()
            : straddling.next().position();
    }
    const int removedLines = document->findBlock(from).blockNumber();
    const int cursor = m_box->textCursor().position();

    QTextCursor removal(document);
    removal.beginEditBlock();
    removal.setPosition(from, QTextCursor::KeepAnchor);
    removal.removeSelectedText();
    removal.endEditBlock();

    QTextCursor restored(document);
    restored.setPosition(std::clamp(cursor - from, 0, document->characterCount() - 1));
    m_box->setTextCursor(restored);
    return removedLines;
}
