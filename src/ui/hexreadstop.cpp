// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/hexreadstop.h"

#include "core/payloadencoder.h"
#include "core/templateerror.h"
#include "core/payloadtext.h"
#include "ui/sendbox.h"
#include "core/statistics.h"

#include "net/hexdigit.h"

#include <QCheckBox>
#include <QPointer>

namespace hexread {

// A waiting first digit belongs to the pair that failed, so the stop moves back to it. In "1A 2G"
// the G at position 4 fails, but the stop is 3, where the 2 stands, and one byte is counted.
void Reading::stopAt(int position)
{
    stop = m_high >= 0 ? m_high : position;
}

// The waiting digit is kept between calls, so a pair may be split by spaces or by the border
// between two blocks of one piece.
void Reading::read(const QTextBlock &block)
{
    if (stop >= 0)
        return;
    if (block.position() > 0 && !sendbox::continuesPiece(block)) {
        // The break itself is the character that cannot be read; it sits just before the block's
        // first position.
        stopAt(block.position() - 1);
        return;
    }
    const QString text = block.text();
    const auto *c = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (c[i] == u' ')
            continue;
        const int position = block.position() + int(i);
        if (net::hexDigitValue(c[i]) < 0) {
            stopAt(position);
            return;
        }
        if (m_high >= 0) {
            ++bytes;
            m_high = -1;
        } else {
            m_high = position;
        }
    }
}

void Reading::end()
{
    // "1A 2" thus counts as two bytes. After a stop the waiting digit lies in the unread part and
    // is not counted.
    if (stop < 0 && m_high >= 0) {
        ++bytes;
        m_high = -1;
    }
}

QList<QTextEdit::ExtraSelection> combined(QList<QTextEdit::ExtraSelection> selections,
                                          const QList<QTextEdit::ExtraSelection> &mark)
{
    // Without this each pass would lay one more mark over the earlier ones.
    selections.removeIf([](const QTextEdit::ExtraSelection &selection) {
        return selection.format.hasProperty(SelectionTag);
    });
    return selections + mark;
}

} // namespace hexread

// Connects everything the answer depends on to schedule(). Nothing is worked out until one of
// these changes or update() is called.
HexReadStop::HexReadStop(SendBox *box, QCheckBox *hexSend, const PayloadEncoder &encoder,
                         Statistics &statistics, QObject *parent)
    : QObject(parent)
    , m_box(box)
    , m_hexSend(hexSend)
    , m_encoder(encoder)
    , m_statistics(statistics)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(Settle);
    m_turn.setSingleShot(true);
    // An interval of zero lets pending events be handled before the next slice.
    m_turn.setInterval(0);
    connect(&m_settle, &QTimer::timeout, this, &HexReadStop::update);
    connect(&m_turn, &QTimer::timeout, this, &HexReadStop::step);
    connect(box->document(), &QTextDocument::contentsChanged, this, &HexReadStop::schedule);
    connect(hexSend, &QCheckBox::toggled, this, &HexReadStop::schedule);
    connect(&statistics, &Statistics::shownChanged, this, &HexReadStop::schedule);
    // This callback is no connection that ends with the object, so it checks first whether the
    // object still lives.
    encoder.whenFieldsToggle([alive = QPointer<HexReadStop>(this)] {
        if (alive)
            alive->schedule();
    });
    statistics.addNote([this] { return note(); });
}

QString HexReadStop::note() const
{
    // Zero is a real count and is shown; only a negative one means unknown.
    if (!m_statistics.shown() || m_nextBytes < 0)
        return {};
    return tr("下次发送 %1 字节").arg(m_nextBytes);
}

// What was worked out stays shown until the new answer replaces it.
void HexReadStop::schedule()
{
    // A half-done job holds a block and positions of the text before the change, so it is dropped,
    // not continued. Each change restarts the wait: edits at 0, 100 and 200 ms lead to one update
    // at 350 ms.
    m_job.reset();
    m_turn.stop();
    m_settle.start();
}

void HexReadStop::update()
{
    m_settle.stop();
    // The options are read once for the whole job; a change of any of them calls schedule(), which
    // discards it.
    Job job;
    job.next = m_box->document()->begin();
    job.hex = m_hexSend->isChecked();
    job.count = m_statistics.shown();
    job.fields = m_encoder.readsFields();
    m_job = std::move(job);
    step();
}

// Does one slice of the job. Plain hex is read block by block and counted on the way; text to be
// counted, and all text with fields, is gathered for the encoder. If neither is needed, it
// finishes at once, which clears an old mark. With 300 blocks to gather, the turns take 128, 128
// and 44.
void HexReadStop::step()
{
    Job &job = *m_job;
    const QTextDocument &document = *m_box->document();
    const bool reading = job.hex && !job.fields && job.reading.stop < 0;
    const bool gathering = (job.count && !job.hex) || job.fields;
    int blocks = 0;
    for (; job.next.isValid() && blocks < BlocksPerTurn && (reading || gathering); ++blocks) {
        if (reading)
            job.reading.read(job.next);
        job.next = job.next.next();
    }
    if (gathering) {
        // A slice ends before the break that leads to the next block, and the next slice begins
        // with that break, so none is lost or doubled. The last one leaves out the separator that
        // closes every document.
        const int to = job.next.isValid() ? job.next.position() - 1 : document.characterCount() - 1;
        job.text += sendbox::exactText(document, job.gathered, to);
        job.gathered = to;
    }
    if (job.next.isValid() && (gathering || reading))
        m_turn.start();
    else
        finish();
}

void HexReadStop::finish()
{
    // Taken out of the member first, so that settled() no longer sees a job, and the old count is
    // forgotten before anything below can fail.
    Job job = std::move(*m_job);
    m_job.reset();
    m_nextBytes = -1;
    if (job.fields) {
        finishFields(job);
        return;
    }
    job.reading.end();
    markFrom(job.hex ? job.reading.stop : -1);
    if (!job.count)
        return;
    if (job.hex) {
        // Hex reading takes the box's characters, whatever the encoding.
        m_nextBytes = job.reading.bytes;
        return;
    }
    try {
        m_nextBytes = m_encoder.encode(job.text, PayloadForm::Text).size();
    } catch (...) {
        // A text the encoding cannot carry: its send fails, so no count.
    }
}

void HexReadStop::finishFields(const Job &job)
{
    int unread = -1;
    try {
        // Needed even when no count is wanted, since its exception is what tells where the
        // malformed field begins.
        const QByteArray bytes =
            m_encoder.preview(job.text, job.hex ? PayloadForm::Hex : PayloadForm::Text);
        if (job.count)
            m_nextBytes = bytes.size();
    } catch (const TemplateError &malformed) {
        unread = int(malformed.at());
    } catch (...) {
        // A text the encoding cannot carry: its send fails, so no count.
    }
    markFrom(unread);
}

// A negative position only removes the present mark.
void HexReadStop::markFrom(int position)
{
    m_markedFrom = position;
    QList<QTextEdit::ExtraSelection> mark;
    if (position >= 0) {
        QTextEdit::ExtraSelection unread;
        unread.cursor = QTextCursor(m_box->document());
        unread.cursor.setPosition(position);
        unread.cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        unread.format.setForeground(m_box->palette().color(QPalette::Disabled, QPalette::Text));
        unread.format.setFontStrikeOut(true);
        unread.format.setProperty(hexread::SelectionTag, true);
        mark.append(unread);
    }
    // Starts from the box's own list, so selections set by others stay.
    m_box->setExtraSelections(hexread::combined(m_box->extraSelections(), mark));
}
