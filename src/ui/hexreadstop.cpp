// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/hexreadstop.h"

#include "ui/payloadencoder.h"
#include "ui/sendbox.h"
#include "ui/statistics.h"

#include <QCheckBox>
#include <QTextBlock>

namespace hexread {

namespace {

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

} // namespace

// The same reading as HexToStr's over the text's UTF-8 bytes: spaces are
// skipped, everything else pairs up; a character outside ASCII, a line break
// (sent as CR LF) and a piece's stand-ins are never hex digits.
int stopPosition(const QTextDocument &document)
{
    int high = -1; // the position of a pair's first digit, while it waits
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.position() > 0 && !sendbox::continuesPiece(block))
            return high >= 0 ? high : block.position() - 1;
        const QString text = block.text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char(' '))
                continue;
            const int position = block.position() + int(i);
            if (!isHexDigit(c))
                return high >= 0 ? high : position;
            high = high >= 0 ? -1 : position;
        }
    }
    return -1;
}

QList<QTextEdit::ExtraSelection> combined(QList<QTextEdit::ExtraSelection> selections,
                                          const QList<QTextEdit::ExtraSelection> &mark)
{
    selections.removeIf([](const QTextEdit::ExtraSelection &selection) {
        return selection.format.hasProperty(SelectionTag);
    });
    return selections + mark;
}

} // namespace hexread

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
    connect(&m_settle, &QTimer::timeout, this, &HexReadStop::update);
    connect(box->document(), &QTextDocument::contentsChanged, this, &HexReadStop::schedule);
    connect(hexSend, &QCheckBox::toggled, this, &HexReadStop::schedule);
    connect(&statistics, &Statistics::shownChanged, this, &HexReadStop::schedule);
    statistics.addNote([this] { return note(); });
}

QString HexReadStop::note() const
{
    if (!m_statistics.shown() || m_nextBytes < 0)
        return {};
    return QStringLiteral("下次发送 %1 字节").arg(m_nextBytes);
}

void HexReadStop::schedule()
{
    m_settle.start();
}

void HexReadStop::update()
{
    m_settle.stop();
    const bool hex = m_hexSend->isChecked();
    markFrom(hex ? hexread::stopPosition(*m_box->document()) : -1);
    m_nextBytes = -1;
    if (m_statistics.shown()) {
        try {
            m_nextBytes =
                m_encoder.encode(m_box->text(), hex ? PayloadForm::Hex : PayloadForm::Text).size();
        } catch (...) {
            // A text the encoding cannot carry: its send fails, and so does
            // the count.
        }
    }
}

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
    m_box->setExtraSelections(hexread::combined(m_box->extraSelections(), mark));
}
