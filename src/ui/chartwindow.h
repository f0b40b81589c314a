// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/samplesource.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

class QChart;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

// 图表: the samples of its sources over the last ten minutes, one chart for
// each quantity (datagrams a second, bytes a second, ...) with a line for
// each series of it. It samples once a second while it is open, and holds at
// most KeptSamples points a line; closed, it is gone, and nothing samples.
class ChartWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int SampleMs = 1000;
    static constexpr int KeptSamples = 600;
    static constexpr qint64 ShownMs = qint64(KeptSamples) * SampleMs;

    ChartWindow(std::vector<std::unique_ptr<SampleSource>> sources, QWidget *parent = nullptr);
    ~ChartWindow() override;

    // Takes one sample of every source now, as the clock does each second.
    void sampleNow();

    // The lines drawn, in the order their sources give their series, and the
    // charts, one for each quantity in the order first met.
    QList<QLineSeries *> lines() const;
    QList<QChart *> charts() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Panel
    {
        SampleQuantity quantity;
        QChart *chart;
        QDateTimeAxis *times;
        QValueAxis *values;
    };
    struct Line
    {
        SampleSource *source;
        qsizetype index; // in the source's series()
        const char *name;
        Panel *panel;
        QLineSeries *series;
    };

    Panel &panelFor(SampleQuantity quantity);
    void addLines(SampleSource *source);
    void fitAxes(qint64 nowMs);
    void retranslate();

    std::vector<std::unique_ptr<SampleSource>> m_sources;
    std::vector<std::unique_ptr<Panel>> m_panels;
    QList<Line> m_lines;
    QElapsedTimer m_clock;
    QTimer m_sampling;
};
