#pragma once

#include <QObject>
#include <QStringList>

class QPlainTextEdit;

// Appends lines to the receive log in batches, so that a flood of datagrams
// costs one layout and one repaint per batch instead of one per datagram.
// Keeps the newest lines once the log grows past its caps, and follows the
// newest line while the view is at the end.
class ReceiveLog : public QObject
{
    Q_OBJECT

public:
    static constexpr int KeptLines = 10000;
    static constexpr qsizetype KeptCharacters = 16 * 1024 * 1024;

    explicit ReceiveLog(QPlainTextEdit *box, QObject *parent = nullptr);

    // The line goes after everything the log holds, on a line of its own.
    void append(const QString &line);
    // Writes the pending lines into the box now.
    void flush();
    // Empties the box, pending lines included.
    void clear();

    qsizetype pendingLines() const { return m_pending.size(); }

private:
    void trimIfFull();

    QPlainTextEdit *m_box;
    QStringList m_pending;
    qsizetype m_pendingCharacters = 0;
};
