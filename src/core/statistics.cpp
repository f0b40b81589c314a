// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/statistics.h"

#include <QCoreApplication>

namespace {

// Builds a field whose value closure holds only the pointer to a counter member and reads it from
// whichever Figures it is handed, so one field serves every snapshot.
StatisticsField counterField(const char *exitKey, int line, bool startsGroup, const char *caption,
                             std::uint64_t net::EndpointCounters::*counter)
{
    // The key is copied into a QString, but the caption stays a bare pointer, so it must outlive
    // the table, as a string literal does.
    return {QLatin1StringView(exitKey), line, startsGroup, caption,
            [counter](const Statistics::Figures &figures) {
                return QString::number(figures.counters.*counter);
            }};
}

const QString GroupGap = QStringLiteral("    ");

} // namespace

const QList<StatisticsField> &statisticsFields()
{
    using C = net::EndpointCounters;
    // Built on the first call and then shared by reference. The captions are only marked for
    // translation here; captionOf looks them up at each use.
    static const QList<StatisticsField> fields = {
        counterField("received", 0, false, QT_TRANSLATE_NOOP("Statistics", "接收 %1 包"),
                     &C::received),
        counterField("received_bytes", 0, false, QT_TRANSLATE_NOOP("Statistics", "%1 字节"),
                     &C::receivedBytes),
        {QStringLiteral("shown"), 0, true, QT_TRANSLATE_NOOP("Statistics", "显示 %1 行"),
         [](const Statistics::Figures &f) { return QString::number(f.shownLines); }},
        {QString(), 0, true, QT_TRANSLATE_NOOP("Statistics", "速率 %1 包/秒"),
         [](const Statistics::Figures &f) {
             // Rounded to whole packets: 12.6 shows as 13.
             return QString::number(qRound64(f.receivedPerSecond));
         }},
        counterField("dropped_queue", 1, false, QT_TRANSLATE_NOOP("Statistics", "丢弃: 队列满 %1"),
                     &C::droppedQueue),
        counterField("dropped_long", 1, false, QT_TRANSLATE_NOOP("Statistics", "超长 %1"),
                     &C::droppedLong),
        counterField("ignored_empty", 1, true, QT_TRANSLATE_NOOP("Statistics", "空包 %1"),
                     &C::ignoredEmpty),
        counterField("receive_errors", 1, true, QT_TRANSLATE_NOOP("Statistics", "接收错误 %1"),
                     &C::receiveErrors),
        counterField("sent", 1, true, QT_TRANSLATE_NOOP("Statistics", "发送 %1 包"), &C::sent),
        counterField("sent_bytes", 1, false, QT_TRANSLATE_NOOP("Statistics", "%1 字节"),
                     &C::sentBytes),
        counterField("send_failures", 1, true, QT_TRANSLATE_NOOP("Statistics", "发送失败 %1"),
                     &C::sendFailures),
        counterField("dropped_closing", 1, true, QT_TRANSLATE_NOOP("Statistics", "关闭时丢弃 %1"),
                     &C::droppedClosing),
        // On the first line, which has the room.
        counterField("refused", 0, true, QT_TRANSLATE_NOOP("Statistics", "被拒绝 %1"), &C::refused),
    };
    return fields;
}

QString captionOf(const StatisticsField &field)
{
    // The context must match the one in the table's QT_TRANSLATE_NOOP marks, or the look-up finds
    // no translation and gives the source text.
    return QCoreApplication::translate("Statistics", field.caption);
}

QString statisticsLine(const Statistics::Figures &figures, int line)
{
    QString text;
    for (const StatisticsField &field : statisticsFields()) {
        if (field.stripLine != line)
            continue;
        if (!text.isEmpty())
            text += field.startsGroup ? GroupGap : QStringLiteral(" ");
        text += captionOf(field).arg(field.value(figures));
    }
    // No field has this stripLine, so text is still empty here and the notes take its place.
    if (line == NotesLine)
        return figures.notes.join(GroupGap);
    return text;
}

Statistics::Statistics(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    // The closure shares ownership of the timer, which therefore lives until setClock replaces the
    // closure.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    m_clock = [elapsed] { return elapsed->elapsed(); };
}

void Statistics::setClock(Clock clock)
{
    m_clock = std::move(clock);
    // Samples timed by the old clock cannot be compared with the new one's.
    m_receiveRate.clear();
}

void Statistics::addNote(std::function<QString()> note)
{
    m_notes.append(std::move(note));
}

void Statistics::addNotesOf(const QList<Feature *> &features)
{
    // The pointers are kept without ownership, and stateNotes follows them on each call, so the
    // features must still exist then.
    for (const Feature *feature : features)
        m_states.append(feature);
}

QStringList Statistics::stateNotes() const
{
    QStringList notes;
    for (const Feature *feature : m_states) {
        const QString text = feature->progressNote();
        if (!text.isEmpty())
            notes << text;
    }
    return notes;
}

Statistics::Figures Statistics::figures()
{
    Figures figures;
    figures.counters = m_sources.counters();
    // With a running total of 120 and 100 at the last reset, 20 lines are shown.
    figures.shownLines = m_sources.shownLines() - m_shownAtReset;
    // The sample goes in before the rate is read, so the rate takes in the current count.
    m_receiveRate.add(m_clock(), figures.counters.received);
    figures.receivedPerSecond = m_receiveRate.perSecond();
    figures.notes = stateNotes();
    for (const auto &note : m_notes) {
        const QString text = note();
        if (!text.isEmpty())
            figures.notes << text;
    }
    return figures;
}

void Statistics::reset()
{
    m_sources.resetCounters();
    // The log's total is not zeroed, so its present value becomes the baseline that figures
    // subtracts.
    m_shownAtReset = m_sources.shownLines();
    // The received count has just dropped, so earlier, higher samples must not be measured against
    // it.
    m_receiveRate.clear();
}

void Statistics::setShown(bool shown)
{
    // Without a change nothing is emitted, so a slot that passes the same value back does not
    // loop.
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged(shown);
}

QList<MenuEntry> Statistics::menuEntries(MenuHost host)
{
    if (host != MenuHost::ReceiveLog)
        return {};
    // The tick reflects m_shown at the time of this call; choosing the entry goes through
    // setShown, so shownChanged follows.
    return {MenuEntry::toggle(tr("显示统计"), m_shown, [this](bool shown) { setShown(shown); })};
}
