// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QObject>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <optional>

class PayloadEncoder;
class QCheckBox;
class SendBox;
class Statistics;

namespace hexread {

// Reads the send box's document as HexToStr reads its text's UTF-8 bytes,
// one block at a time: spaces are skipped, everything else pairs up, and a
// character outside ASCII, a line break (sent as CR LF) and the box's
// stand-ins are never hex digits.
struct Reading
{
    // Reads block, which must follow the last one read; sets stop when
    // reading ends in it.
    void read(const QTextBlock &block);
    // After the last block: a lone digit left makes the high half of a byte.
    void end();

    // Where reading stopped: the start of the first pair that is not two hex
    // digits, as a position of the document; -1 while it goes on.
    int stop = -1;
    qsizetype bytes = 0;

private:
    void stopAt(int position);

    int m_high = -1; // the position of a pair's first digit, while it waits
};

// Set on the send box's extra selections that mark the unread text, so
// that they can be told from those of others.
inline constexpr int SelectionTag = QTextFormat::UserProperty + 0x4853;

// selections without the ones tagged SelectionTag, then mark.
QList<QTextEdit::ExtraSelection> combined(QList<QTextEdit::ExtraSelection> selections,
                                          const QList<QTextEdit::ExtraSelection> &mark);

} // namespace hexread

// With 16进制发送 ticked, the text of the send box that hex reading never
// reaches is greyed and struck through (with 字段, from the malformed field
// on, in either form); while the statistics are shown, the
// strip notes how many bytes the next send carries (text form through the
// payload encoder's rule). Both are worked out a moment after the last edit,
// a slice of the text per turn of the event loop, so a huge text never holds
// the window for long.
class HexReadStop : public QObject
{
    Q_OBJECT

public:
    static constexpr int Settle = 150;        // ms after the last change
    static constexpr int BlocksPerTurn = 128; // about half a million characters

    HexReadStop(SendBox *box, QCheckBox *hexSend, const PayloadEncoder &encoder,
                Statistics &statistics, QObject *parent = nullptr);

    // The strip's note ("下次发送 12 字节"); empty while the statistics are
    // hidden or the count is not known yet.
    QString note() const;
    // Where the mark begins; -1 when nothing is marked.
    int markedFrom() const { return m_markedFrom; }
    // Whether the mark and the count are worked out for the text as it is.
    bool settled() const { return !m_settle.isActive() && !m_job; }
    // Starts working them out at once; the rest comes from the event loop.
    void update();

private:
    struct Job
    {
        QTextBlock next;
        bool hex = false;
        bool count = false;
        bool fields = false; // 字段: the whole text is read as a send reads it
        hexread::Reading reading;
        QString text; // gathered for the text form's count
        int gathered = 0;
    };

    void schedule();
    void step();
    void finish();
    void finishFields(const Job &job);
    void markFrom(int position);

    SendBox *m_box;
    QCheckBox *m_hexSend;
    const PayloadEncoder &m_encoder;
    Statistics &m_statistics;
    QTimer m_settle;
    QTimer m_turn;
    std::optional<Job> m_job;
    int m_markedFrom = -1;
    qsizetype m_nextBytes = -1;
};
