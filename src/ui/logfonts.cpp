// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/logfonts.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QTextLayout>

#include <algorithm>

namespace {

QStringList installed(const QStringList &families)
{
    QStringList found;
    for (const QString &family : families) {
        if (QFontDatabase::hasFamily(family))
            found.append(family);
    }
    return found;
}

bool drawable(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Symbol_Other: return true;
    default: return false;
    }
}

} // namespace

QStringList LogFonts::textFamilies(const QStringList &windowFamilies)
{
    static const QStringList needed = {
        QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("DejaVu Sans"),
        QStringLiteral("Symbola"),
        QStringLiteral("Noto Sans Hebrew"),
        QStringLiteral("Noto Sans Arabic"),
        QStringLiteral("Noto Sans Syriac"),
        QStringLiteral("Noto Sans Thaana"),
        QStringLiteral("Noto Sans Symbols"),
        QStringLiteral("Noto Sans Symbols2"),
    };
    QStringList families = windowFamilies.mid(0, 1);
    for (const QString &family : installed(needed)) {
        if (!families.contains(family))
            families.append(family);
    }
    return families;
}

QStringList LogFonts::dumpFamilies()
{
    QStringList families = installed({QStringLiteral("DejaVu Sans Mono")});
    families.append(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    return families;
}

QString LogFonts::everyScript()
{
    QString sample;
    QList<bool> seen(QChar::ScriptCount, false);
    // The symbols of the Common script that the log's own marks use.
    sample += QStringLiteral("\u2190\u2192\u21b3\u2400\u241b\u2421 ");
    seen[QChar::Script_Common] = seen[QChar::Script_Inherited] = seen[QChar::Script_Unknown] = true;
    for (char32_t code = 0x20; code < 0x40000; ++code) {
        const QChar::Script script = QChar::script(code);
        if (seen[script] || !drawable(code))
            continue;
        seen[script] = true;
        sample += QStringView(QChar::fromUcs4(code));
        sample += u' ';
    }
    return sample;
}

qint64 LogFonts::warm(const QFont &font, const QString &sample)
{
    QElapsedTimer clock;
    clock.start();
    QTextLayout layout(sample, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Shaping looks up every glyph, in a fallback font where need be.
    layout.glyphRuns();
    m_warm.append(font);
    return clock.elapsed();
}
