// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/textencoding.h"

#include <QString>

// What is wrong with the places of decoded bytes, empty when nothing is: each
// byte of the payload must be in exactly one run, or in a stretch of bytes
// between runs that made text; a stretch that made no text would be bytes
// nobody sees.
inline QString unaccountedBytes(const QByteArray &payload, const DecodedText &decoded)
{
    qsizetype byte = 0;
    qsizetype textAt = 0;
    auto stretch = [&](qsizetype bytesEnd, qsizetype textEnd) -> QString {
        const bool bytesBetween = bytesEnd > byte;
        const bool textBetween = textEnd > textAt;
        if (bytesEnd < byte || textEnd < textAt)
            return QStringLiteral("runs out of order at byte %1").arg(byte);
        if (bytesBetween != textBetween)
            return QStringLiteral("bytes %1 to %2 made text %3 to %4")
                .arg(byte)
                .arg(bytesEnd)
                .arg(textAt)
                .arg(textEnd);
        return {};
    };
    qsizetype covered = 0;
    for (const DecodedText::Unshown &run : decoded.unshown) {
        if (const QString wrong = stretch(run.from, run.at); !wrong.isEmpty())
            return wrong;
        if (run.bytes.isEmpty() || payload.sliced(run.from).left(run.bytes.size()) != run.bytes)
            return QStringLiteral("run at %1 is not the payload's bytes").arg(run.from);
        covered += run.from - byte + run.bytes.size();
        byte = run.from + run.bytes.size();
        textAt = run.at;
    }
    if (const QString wrong = stretch(payload.size(), decoded.text.size()); !wrong.isEmpty())
        return wrong;
    covered += payload.size() - byte;
    if (covered != payload.size())
        return QStringLiteral("%1 of %2 bytes covered").arg(covered).arg(payload.size());
    return {};
}
