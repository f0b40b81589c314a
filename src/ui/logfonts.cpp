// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/logfonts.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QTextLayout>

#include <algorithm>

namespace {

// Chooses the installed families for log text and dump lines, supplies sample characters, and
// loads fonts by laying a sample out once. The family lists pass through one filter, so a family
// the system lacks does not get in by way of the fixed names. Only warm touches state: it keeps
// each font it loaded in m_warm, and swaps the process's message handler for the time of the
// layout.
QStringList installed(const QStringList &families)
{
    QStringList found;
    for (const QString &family : families) {
        if (QFontDatabase::hasFamily(family))
            found.append(family);
    }
    return found;
}

// Combining marks, punctuation and unassigned codes do not count, so everyScript picks a character
// that stands on its own as a script's sample.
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

// The handler that warm replaced: other messages still go to it, and warm puts it back.
QtMessageHandler forwardedTo = nullptr;

void withoutShapingNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("OpenType support missing")))
        forwardedTo(type, context, message);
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
    // Only the window's first family is kept, installed or not; mid gives an empty list for an
    // empty one. A window list of MS Sans Serif, DejaVu Sans, Noto Sans CJK SC thus puts the
    // Chinese font ahead of DejaVu Sans.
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

QString LogFonts::neededScripts()
{
    // Latin, Chinese, the arrows of prefixes and continuation lines, control
    // pictures, Hebrew, Arabic, Syriac, Thaana.
    return QStringLiteral("Aa0 \u4e2d\u6587 \u2190\u2192\u21b3 \u2400\u241b\u2421 \u05d0 \u0627 "
                          "\u0710 \u0780");
}

QStringList LogFonts::everyScript(int perSlice)
{
    QStringList slices(1);
    QList<bool> seen(QChar::ScriptCount, false);
    // These three values name no script of their own, so they count as seen from the start.
    seen[QChar::Script_Common] = seen[QChar::Script_Inherited] = seen[QChar::Script_Unknown] = true;
    int inSlice = 0;
    for (char32_t code = 0x20; code < 0x40000; ++code) {
        const QChar::Script script = QChar::script(code);
        if (seen[script] || !drawable(code))
            continue;
        seen[script] = true;
        // A new slice opens only once a further script turns up, so none is left empty at the end:
        // five scripts at two a slice give 2, 2 and 1.
        if (inSlice == perSlice) {
            slices.append(QString());
            inSlice = 0;
        }
        slices.last() += QStringView(QChar::fromUcs4(code));
        slices.last() += u' ';
        ++inSlice;
    }
    return slices;
}

qint64 LogFonts::warm(const QFont &font, const QString &sample)
{
    QElapsedTimer clock;
    clock.start();
    // Qt tells of each installed font that lacks the shaping tables of a
    // script; the log finds out the same when such a line first arrives.
    forwardedTo = qInstallMessageHandler(withoutShapingNotes);
    QTextLayout layout(sample, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Shaping looks up every glyph, in a fallback font where need be.
    layout.glyphRuns();
    qInstallMessageHandler(forwardedTo);
    // The copy shares the font's data, which keeps what was loaded in use.
    m_warm.append(font);
    return clock.elapsed();
}
