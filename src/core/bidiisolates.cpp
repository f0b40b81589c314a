// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/bidiisolates.h"

#include <QStringView>

#include <algorithm>
#include <utility>

namespace {

// Each of the two isolate characters is one UTF-16 unit, so a run lengthens the text by exactly
// two; the reserve and shiftMarks rely on this.
constexpr char16_t RightToLeftIsolate = 0x2067;
constexpr char16_t PopDirectionalIsolate = 0x2069;
// No character before the Hebrew block is strong right-to-left.
constexpr char16_t FirstRightToLeft = 0x0590;

using Run = std::pair<qsizetype, qsizetype>;

bool strongRightToLeft(QChar::Direction direction)
{
    return direction == QChar::DirR || direction == QChar::DirAL;
}

// Characters a run of right-to-left letters reaches over.
bool neutral(QChar::Direction direction)
{
    // Digits and left-to-right letters fall to the default and so end a run.
    switch (direction) {
    case QChar::DirWS:
    case QChar::DirON:
    case QChar::DirNSM:
    case QChar::DirBN:
    case QChar::DirCS:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirS: return true;
    default: return false;
    }
}

bool mayHoldRightToLeft(QStringView text)
{
    // A cheap first test that may say yes needlessly, as for Chinese text, but misses nothing:
    // surrogates lie above the limit too, so letters outside the basic plane pass, as do the
    // isolates themselves.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= FirstRightToLeft; });
}

// The runs to isolate, each from its first strong letter to its last one
// and the combining marks on it.
QList<Run> rightToLeftRuns(QStringView text)
{
    QList<Run> runs;
    qsizetype start = -1;
    qsizetype end = -1;
    for (qsizetype i = 0; i < text.size();) {
        char32_t code = text[i].unicode();
        qsizetype units = 1;
        // A surrogate without its partner is looked up alone, as one unit.
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        const QChar::Direction direction = QChar::direction(code);
        // Only a strong letter, or a combining mark directly after the run's end, moves the end.
        // Neutral characters are bridged only if another strong letter follows: with R for such a
        // letter, "RR RR 5" gives the run 0 to 5, leaving out the last space.
        if (strongRightToLeft(direction)
            || (direction == QChar::DirNSM && i == end && start >= 0)) {
            start = start < 0 ? i : start;
            end = i + units;
        } else if (!neutral(direction) && start >= 0) {
            runs.append({start, end});
            start = -1;
        }
        i += units;
    }
    // A run still open at the end of the text has met nothing to close it.
    if (start >= 0)
        runs.append({start, end});
    return runs;
}

void shiftMarks(MarkSpans &marks, const QList<Run> &runs)
{
    // One pass over both lists, so marks must be in ascending order of start. Each run ending at
    // or before a mark moves it by two: after a run 0 to 2, a mark at 2 goes to 4.
    qsizetype run = 0;
    for (MarkSpan &mark : marks) {
        while (run < runs.size() && runs[run].second <= mark.start)
            ++run;
        mark.start += 2 * run;
    }
}

} // namespace

QString isolateRightToLeft(const QString &text, MarkSpans *marks)
{
    if (!mayHoldRightToLeft(text))
        return text;
    const QList<Run> runs = rightToLeftRuns(text);
    if (runs.isEmpty())
        return text;
    QString isolated;
    isolated.reserve(text.size() + 2 * runs.size());
    // The runs' offsets refer to the original text; copied is how much of it has been taken over,
    // so the next slice begins where the last run ended.
    qsizetype copied = 0;
    for (const auto &[start, end] : runs) {
        isolated += QStringView(text).sliced(copied, start - copied);
        isolated += QChar(RightToLeftIsolate);
        isolated += QStringView(text).sliced(start, end - start);
        isolated += QChar(PopDirectionalIsolate);
        copied = end;
    }
    isolated += QStringView(text).sliced(copied);
    if (marks)
        shiftMarks(*marks, runs);
    return isolated;
}

QString withoutIsolates(QString text)
{
    if (!mayHoldRightToLeft(text))
        return text;
    // Removes every such character, paired or not, so the text must hold none of its own.
    text.remove(QChar(RightToLeftIsolate));
    text.remove(QChar(PopDirectionalIsolate));
    return text;
}
