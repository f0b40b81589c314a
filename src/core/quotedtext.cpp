// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/quotedtext.h"

#include <QList>

namespace {

// True for the C0 controls, DEL, the C1 controls (0x80 to 0x9F) and the Unicode line and paragraph
// separators.
bool breaksALine(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

QString escaped(char32_t c)
{
    switch (c) {
    case u'\n': return QStringLiteral("\\n");
    case u'\r': return QStringLiteral("\\r");
    case u'\t': return QStringLiteral("\\t");
    default: break;
    }
    const QString hex = QString::number(uint(c), 16).toUpper();
    return c < 0x100 ? QStringLiteral("\\x") + hex.rightJustified(2, u'0')
                     : QStringLiteral("\\u{") + hex + u'}';
}

QString escapedExcept(const QString &text, char32_t quote)
{
    QString result;
    result.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        // The backslash is doubled whatever the quote, so a typed \n cannot pass for an escaped
        // line break.
        if (c == u'\\' || c == quote)
            result += u'\\' + QString::fromUcs4(&c, 1);
        else if (breaksALine(c))
            result += escaped(c);
        else
            result += QString::fromUcs4(&c, 1);
    }
    return result;
}

} // namespace

QString withControlsEscaped(const QString &text)
{
    // Passing the backslash as the quote adds no further character to escape.
    return escapedExcept(text, u'\\');
}

QString quotedText(const QString &text)
{
    return u'"' + escapedExcept(text, u'"') + u'"';
}
