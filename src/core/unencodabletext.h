// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/textencoding.h"

#include <stdexcept>

// A send refused because its text holds characters the chosen encoding
// cannot carry; says which, as places in the text that was to be sent.
class UnencodableText : public std::runtime_error
{
public:
    UnencodableText(const QString &encoding, const QString &text, QList<TextSpan> spans)
        : std::runtime_error(describe(encoding, text, spans).toStdString())
        , m_spans(std::move(spans))
    {
    }

    const QList<TextSpan> &spans() const { return m_spans; }

private:
    // "U+D800 cannot be sent in GB18030" (the first such character).
    static QString describe(const QString &encoding, const QString &text,
                            const QList<TextSpan> &spans)
    {
        const TextSpan first = spans.value(0);
        const QStringView piece = QStringView(text).sliced(first.start, first.length);
        if (piece.isEmpty())
            return QStringLiteral("text cannot be sent in %1").arg(encoding);
        // A lone surrogate is named as itself.
        const char32_t c =
            piece.size() == 2 && piece[0].isHighSurrogate() && piece[1].isLowSurrogate()
            ? QChar::surrogateToUcs4(piece[0], piece[1])
            : piece[0].unicode();
        return QStringLiteral("U+%1 cannot be sent in %2")
            .arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'), encoding);
    }

    QList<TextSpan> m_spans;
};
