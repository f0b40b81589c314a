// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/datagramline.h"

#include "net/receiveddatagram.h"

// Gives the text pieces of a one-line datagram display: the payload and its length.
QString oneLineText(const QByteArray &payload, PayloadForm form, const TextEncoding &encoding)
{
    QString line = logText(payload, form, encoding, LineBreaks::Mark);
    if (form == PayloadForm::Hex && line.endsWith(u' '))
        line.chop(1);
    return line;
}

QString lengthPrefix(const LogRecord &record)
{
    // Counts bytes, not shown characters: 12 bytes give "12 ".
    return QStringLiteral("%1 ").arg(record.payload.size());
}
