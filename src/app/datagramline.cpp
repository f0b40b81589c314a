// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/datagramline.h"

#include "core/peerentry.h"

#include "net/receiveddatagram.h"

QString oneLineText(const QByteArray &payload, PayloadForm form, const TextEncoding &encoding)
{
    QString line = logText(payload, form, encoding, LineBreaks::Mark);
    if (form == PayloadForm::Hex && line.endsWith(u' '))
        line.chop(1);
    return line;
}

QString arrivalPrefix(const LogRecord &record)
{
    const QString arrow =
        record.direction == LogRecord::Direction::Sent ? QStringLiteral("→") : QStringLiteral("←");
    return QStringLiteral("%1 %2 %3 ")
        .arg(arrow, peerEntry(record.peer.ipText(), record.peer.port()))
        .arg(record.payload.size());
}
