// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"
#include "core/ratemeter.h"

#include "net/endpointcounters.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <functional>

// The program's counts: the endpoint's counters, the log's shown lines, the
// receive rate over the last second and what other features add (notes). It
// owns the clock, the rate and the baseline of a reset; the statistics strip
// and the exit line only show it.
class Statistics : public QObject, public Feature
{
    Q_OBJECT

public:
    struct Figures
    {
        net::EndpointCounters counters;
        qint64 shownLines = 0;
        double receivedPerSecond = 0;
        QStringList notes; // each a short text such as a progress, the states first
    };

    struct Sources
    {
        std::function<net::EndpointCounters()> counters;
        std::function<void()> resetCounters;
        std::function<qint64()> shownLines; // a running total
    };
    // Milliseconds on a steady clock.
    using Clock = std::function<qint64()>;

    explicit Statistics(Sources sources, QObject *parent = nullptr);

    void setClock(Clock clock);
    // Adds a note that note() gives whenever it is not empty.
    void addNote(std::function<QString()> note);
    // Adds each feature's progress note, in the list's order: the state of
    // what runs (a capture, replies, a file send), shown even while the
    // figures are not.
    void addNotesOf(const QList<Feature *> &features);
    // The features' notes now, those with something to say.
    QStringList stateNotes() const;

    // The figures now; each call is a sample of the rate.
    Figures figures();
    // Counts from zero again.
    void reset();

    bool shown() const { return m_shown; }
    void setShown(bool shown);

    QList<MenuEntry> menuEntries(MenuHost host) override;

signals:
    void shownChanged(bool shown);

private:
    Sources m_sources;
    Clock m_clock;
    QList<std::function<QString()>> m_notes;
    QList<const Feature *> m_states;
    RateMeter m_receiveRate;
    qint64 m_shownAtReset = 0;
    bool m_shown = false;
};

// One figure of the statistics: where the strip shows it, and its key on the
// exit line. The table is the one place a figure is added.
struct StatisticsField
{
    QString exitKey; // empty: not on the exit line
    int stripLine = 0;
    bool startsGroup = false; // a wider gap before it on its line
    // "%1" stands for the figure; translated where it is shown, so that it
    // follows the window's language.
    const char *caption = nullptr;
    std::function<QString(const Statistics::Figures &)> value;
};

// Every figure, in the order of the exit line; new ones go last.
const QList<StatisticsField> &statisticsFields();
// A field's caption in the window's language.
QString captionOf(const StatisticsField &field);

// The strip's line that holds the notes, below the figures' two.
inline constexpr int NotesLine = 2;
// One line of the strip: the figures (0 or 1) or the notes (NotesLine).
QString statisticsLine(const Statistics::Figures &figures, int line);
