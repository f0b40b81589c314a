// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/endpointcounters.h"

#include <QWidget>

class QLabel;
class QPushButton;

// What the window shows of its counts, below its bottom strip: received,
// shown, the receive rate, every kind of drop, sent, and the progress of a
// repeated send.
class StatisticsStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Height = 41;

    struct Figures
    {
        net::EndpointCounters counters;
        qint64 shownLines = 0;
        double receivedPerSecond = 0;
        bool repeating = false;
        qint64 beatsSent = 0;
        qint64 beatsTotal = 0; // 0: until stopped
    };

    explicit StatisticsStrip(QWidget *parent = nullptr);

    void showFigures(const Figures &figures);

    QLabel *receivedLabel() const { return m_received; }
    QLabel *droppedLabel() const { return m_dropped; }
    QPushButton *resetButton() const { return m_reset; }

signals:
    void resetRequested();

private:
    QLabel *m_received;
    QLabel *m_dropped;
    QPushButton *m_reset;
};

// The two lines of the strip, for the given figures.
QString receivedLine(const StatisticsStrip::Figures &figures);
QString droppedAndSentLine(const StatisticsStrip::Figures &figures);
// The counts as one line of key=value pairs, for standard output at exit.
QString countersLine(const StatisticsStrip::Figures &figures);
