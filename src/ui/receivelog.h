// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/logentry.h"
#include "core/loglineformat.h"

#include <QString>

#include <deque>
#include <optional>

class QPlainTextEdit;

// The receive log's text: entries (one per datagram, possibly of several
// lines) wait until flush() writes them into the box in one edit, so a flood
// costs one layout and one repaint per batch instead of one per datagram.
//
// What it holds is bounded by what it shows: lines and characters, never
// entries. Waiting entries beyond one box-full are dropped oldest first, and
// the box is cut back to its newest KeptLines lines and KeptCharacters
// characters (whole lines only) once it holds a batch more than that.
class ReceiveLog
{
public:
    static constexpr qsizetype KeptLines = 10000;
    static constexpr qsizetype KeptCharacters = 4 * 1024 * 1024;
    // Writing text into the box costs about its length; one batch writes at
    // most this much, so the window answers in between.
    static constexpr qsizetype BatchCharacters = 256 * 1024;

    explicit ReceiveLog(QPlainTextEdit *box);

    // The entry goes after everything the log holds, on a line of its own.
    // Only counted entries (received datagrams) count as shown.
    void append(const QString &entry, bool counted = true);
    // The same with what the box needs to draw it.
    void append(const LogEntry &entry, bool counted = true);
    // The same for an entry whose text is made only if it is written: one
    // dropped while it waits costs no more than its copy. Its lines and
    // characters count as the entry estimates them until it is written.
    void append(LogLineFormat::Deferred entry, bool counted = true);
    // Writes the waiting entries into the box now.
    void flush();
    // Writes the oldest waiting entries, about one batch of characters (at
    // least one entry). Returns whether any are still waiting.
    bool flushBatch();
    // Empties the box, waiting entries included.
    void clear();

    qsizetype pendingLines() const { return m_pendingLines; }
    qsizetype pendingCharacters() const { return m_pendingCharacters; }
    // Counted entries written into the box so far.
    qint64 shownEntries() const { return m_shownEntries; }
    // Entries dropped while they waited, so far.
    qint64 droppedEntries() const { return m_droppedEntries; }

private:
    struct Entry
    {
        LogEntry ready;
        std::optional<LogLineFormat::Deferred> deferred;
        qsizetype lines;
        qsizetype characters;
        bool counted;

        LogEntry entry() const { return deferred ? deferred->entry() : ready; }
    };
    // Where an entry went in the text of one write.
    struct Written
    {
        qsizetype start;
        qsizetype end;
        bool prefixed;
        bool dumped;
        MarkSpans marks;
    };

    void push(Entry entry);
    void dropOldestPending();
    void write(qsizetype maxCharacters);
    void style(const QString &text, int at, const QList<Written> &written);
    int trimIfFull();

    QPlainTextEdit *m_box;
    std::deque<Entry> m_pending;
    qsizetype m_pendingLines = 0;
    qsizetype m_pendingCharacters = 0;
    qint64 m_shownEntries = 0;
    qint64 m_droppedEntries = 0;
};
