// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/datagramline.h"

#include "ui/peerentry.h"

#include "net/receiveddatagram.h"

namespace {

constexpr char32_t CarriageReturnPicture = 0x240D;
constexpr char32_t LineFeedPicture = 0x240A;

} // namespace

// CR and LF never occur inside a UTF-8 sequence: the pieces between them
// read as they would in one piece.
QString oneLineText(const QByteArray &payload, PayloadForm form)
{
    if (form == PayloadForm::Hex) {
        QString hex = logText(payload, form);
        if (hex.endsWith(u' '))
            hex.chop(1);
        return hex;
    }
    QString line;
    qsizetype start = 0;
    for (qsizetype i = 0; i < payload.size(); ++i) {
        const char byte = payload[i];
        if (byte != '\r' && byte != '\n')
            continue;
        line += logText(payload.mid(start, i - start), form);
        line += QChar::fromUcs4(byte == '\r' ? CarriageReturnPicture : LineFeedPicture);
        start = i + 1;
    }
    return line + logText(payload.mid(start), form);
}

QString arrivalPrefix(const LogRecord &record)
{
    const QString arrow =
        record.direction == LogRecord::Direction::Sent ? QStringLiteral("→") : QStringLiteral("←");
    return QStringLiteral("%1 %2 %3 ")
        .arg(arrow, peerEntry(record.peer.ipText(), record.peer.port()))
        .arg(record.payload.size());
}
