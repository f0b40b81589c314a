// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "ui/payloadtext.h"

#include <QObject>
#include <QTextEdit>
#include <QTimer>

#include <functional>

class PayloadEncoder;
class QCheckBox;
class QTextDocument;
class SendBox;
class Statistics;

namespace hexread {

// Where HexToStr stops reading the send box's text, as a position in the
// box's document (its piece cuts and stand-ins included): the start of the
// first pair that is not two hex digits, the line break sent as CR LF being
// such a pair. -1 when the whole text is read.
int stopPosition(const QTextDocument &document);

// Set on the send box's extra selections that mark the unread part, so
// that they can be told from those of others.
inline constexpr int SelectionTag = QTextFormat::UserProperty + 0x4853;

// selections without the ones tagged SelectionTag, then mark (when given).
QList<QTextEdit::ExtraSelection> combined(QList<QTextEdit::ExtraSelection> selections,
                                          const QList<QTextEdit::ExtraSelection> &mark);

} // namespace hexread

// With 16进制发送 ticked, the part of the send box that hex reading never
// reaches is greyed and struck through; while the statistics are shown, the
// strip notes how many bytes the next send carries. Both are worked out a
// moment after the last edit, not at every key.
class HexReadStop : public QObject
{
    Q_OBJECT

public:
    static constexpr int Settle = 150; // ms after the last change

    HexReadStop(SendBox *box, QCheckBox *hexSend, const PayloadEncoder &encoder,
                Statistics &statistics, QObject *parent = nullptr);

    // The strip's note ("下次发送 12 字节"); empty while the statistics are
    // hidden.
    QString note() const;
    // Where the mark begins; -1 when nothing is marked.
    int markedFrom() const { return m_markedFrom; }
    // Works out both now instead of after the pause.
    void update();

private:
    void schedule();
    void markFrom(int position);

    SendBox *m_box;
    QCheckBox *m_hexSend;
    const PayloadEncoder &m_encoder;
    Statistics &m_statistics;
    QTimer m_settle;
    int m_markedFrom = -1;
    qsizetype m_nextBytes = -1;
};
