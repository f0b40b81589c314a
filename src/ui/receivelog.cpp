// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/receivelog.h"

#include "core/bidiisolates.h"
#include "ui/follownewest.h"
#include "ui/linestyle.h"
#include "ui/loglayout.h"
#include "core/loglineformat.h"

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
    append(LogEntry{entry, false, false, {}}, counted);
}

void ReceiveLog::append(const LogEntry &entry, bool counted)
{
    push(
        {entry, std::nullopt, entry.text.count(QLatin1Char('\n')) + 1, entry.text.size(), counted});
}

void ReceiveLog::append(LogLineFormat::Deferred entry, bool counted)
{
    const qsizetype lines = entry.lines();
    const qsizetype characters = entry.characters();
    push({LogEntry(), std::move(entry), lines, characters, counted});
}

void ReceiveLog::push(Entry entry)
{
    m_pendingLines += entry.lines;
    m_pendingCharacters += entry.characters + 1;
    m_pending.push_back(std::move(entry));
    // Entries beyond what the box keeps would be cut on arrival anyway.
    while (m_pending.size() > 1
           && (m_pendingLines > KeptLines || m_pendingCharacters > KeptCharacters)) {
        dropOldestPending();
        ++m_droppedEntries;
    }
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
    QList<Written> written;
    bool breakFirst = !lastLineEmpty;
    qint64 counted = 0;
    while (!m_pending.empty() && (written.isEmpty() || joined.size() < maxCharacters)) {
        if (breakFirst)
            joined += QLatin1Char('\n');
        LogEntry entry = m_pending.front().entry();
        const qsizetype start = joined.size();
        joined += isolateRightToLeft(entry.text, &entry.marks);
        written.append(
            {start, joined.size(), entry.prefixed, entry.dumped, std::move(entry.marks)});
        breakFirst = true;
        counted += m_pending.front().counted ? 1 : 0;
        dropOldestPending();
    }
    if (lastLineEmpty)
        joined += QLatin1Char('\n');
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    const int at = end.position();
    end.insertText(joined);
    style(joined, at, written);
    m_shownEntries += counted;

    follow.removedAbove(trimIfFull());
}

// Gives the lines just written (joined, now at document position at) what
// their entries ask for beyond their text; see LogLayout.
void ReceiveLog::style(const QString &joined, int at, const QList<Written> &written)
{
    QTextDocument *document = m_box->document();
    for (const Written &entry : written) {
        if (!entry.prefixed && !entry.dumped && entry.marks.isEmpty())
            continue;
        QTextBlock block = document->findBlock(at + int(entry.start));
        auto mark = entry.marks.cbegin();
        bool firstLine = true;
        for (qsizetype lineStart = entry.start; lineStart <= entry.end && block.isValid();
             block = block.next(), firstLine = false) {
            qsizetype lineEnd = joined.indexOf(QLatin1Char('\n'), lineStart);
            lineEnd = lineEnd < 0 || lineEnd > entry.end ? entry.end : lineEnd;
            if (entry.prefixed)
                block.setUserState(LogLayout::HangingIndent);
            const bool dumpLine = entry.dumped && (!firstLine || !entry.prefixed);
            MarkSpans marks;
            for (; mark != entry.marks.cend() && mark->start < lineEnd - entry.start; ++mark)
                marks.append({mark->start - (lineStart - entry.start), mark->length});
            if (dumpLine || !marks.isEmpty()) {
                const qsizetype dumpFrom = !dumpLine ? -1
                    : entry.prefixed                 ? LogLineFormat::ContinuationMark.size()
                                                     : 0;
                block.setUserData(new LineStyle(dumpFrom, std::move(marks)));
            }
            lineStart = lineEnd + 1;
        }
    }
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
// in a single edit block. Returns the number of rows removed, as the scroll
// bar counts them.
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
    // The scroll bar counts rows, a wrapped line as many as it shows.
    const int removedRows = document->findBlock(from).firstLineNumber();

    // The box's own cursor, and with it the user's selection, moves with
    // the text it is in; what was cut takes it to the start.
    QTextCursor removal(document);
    removal.beginEditBlock();
    removal.setPosition(from, QTextCursor::KeepAnchor);
    removal.removeSelectedText();
    removal.endEditBlock();
    return removedRows;
}
