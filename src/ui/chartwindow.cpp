// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/chartwindow.h"

#include "ui/applicationtitle.h"

#include <QChartView>
#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The axis title of a quantity, in the window's language.
QString quantityTitle(SampleQuantity quantity)
{
    // The texts belong to the class's translation context, so this free function calls tr through
    // ChartWindow.
    switch (quantity) {
    case SampleQuantity::DatagramsPerSecond: return ChartWindow::tr("包/秒");
    case SampleQuantity::BytesPerSecond: return ChartWindow::tr("字节/秒");
    case SampleQuantity::LostPerInterval: return ChartWindow::tr("丢失 包/区间");
    case SampleQuantity::Microseconds: return ChartWindow::tr("微秒");
    case SampleQuantity::Milliseconds: return ChartWindow::tr("毫秒");
    }
    return {};
}

// The least round top for an axis that must reach highest.
double roundTop(double highest)
{
    // The logarithm needs a positive number. A panel with no samples, or only zeros, shows 0 to 1.
    if (highest <= 0)
        return 1;
    // The power of ten at or below highest: 340 gives 100, and the tops tried are 100, 200 and
    // then 500, which fits. Likewise 0.03 gives 0.01 and a top of 0.05.
    const double step = std::pow(10.0, std::floor(std::log10(highest)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (highest <= factor * step)
            return factor * step;
    }
    // Catches a step that rounding in log10 or pow left slightly too small.
    return 10 * step;
}

double highestValue(const QLineSeries *series)
{
    double highest = 0;
    // Covers every point the line still holds, whether or not it lies in the time range shown.
    for (const QPointF &point : series->points())
        highest = std::max(highest, point.y());
    return highest;
}

} // namespace

ChartWindow::ChartWindow(std::vector<std::unique_ptr<SampleSource>> sources, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("ChartWindow"));
    // The window deletes itself when closed, so it must be made with new.
    setAttribute(Qt::WA_DeleteOnClose);
    if (parent)
        setFont(parent->font());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The lines come first: adding them creates the panels that the views below are made from.
    for (const auto &source : m_sources)
        addLines(source.get());
    for (const auto &panel : m_panels) {
        auto *view = new QChartView(panel->chart, this);
        view->setRenderHint(QPainter::Antialiasing);
        layout->addWidget(view, 1);
    }
    // Each chart needs about this much height for its legend, axes and labels.
    constexpr int PanelHeight = 170;
    resize(640, PanelHeight * int(m_panels.size()));
    // Needs the panels and lines in place, as it fills in their titles and names.
    retranslate();

    m_clock.start();
    m_sampling.setInterval(SampleMs);
    connect(&m_sampling, &QTimer::timeout, this, &ChartWindow::sampleNow);
    m_sampling.start();
    // The timer first fires after a whole interval; sampling now gives the axes their ranges from
    // the start.
    sampleNow();
}

ChartWindow::~ChartWindow() = default;

ChartWindow::Panel &ChartWindow::panelFor(SampleQuantity quantity)
{
    // Lines of the same quantity share one chart and value axis, even when they come from
    // different sources.
    for (const auto &panel : m_panels) {
        if (panel->quantity == quantity)
            return *panel;
    }
    // Made without a parent: the QChartView built for it in the constructor takes ownership.
    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setFont(font());
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto *times = new QDateTimeAxis;
    times->setFormat(QStringLiteral("HH:mm:ss"));
    times->setTickCount(6);
    auto *values = new QValueAxis;
    // Round trips on loopback take a fraction of a millisecond.
    values->setLabelFormat(quantity == SampleQuantity::Milliseconds ? QStringLiteral("%g")
                                                                    : QStringLiteral("%.0f"));
    for (QAbstractAxis *axis :
         {static_cast<QAbstractAxis *>(times), static_cast<QAbstractAxis *>(values)}) {
        axis->setLabelsFont(font());
        axis->setTitleFont(font());
    }
    // The chart takes ownership of both axes, and must hold them before a line can be attached to
    // them.
    chart->addAxis(times, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
    // Each panel is allocated on its own, so the pointers that lines keep stay valid while the
    // vector grows.
    m_panels.push_back(std::make_unique<Panel>(Panel{quantity, chart, times, values}));
    return *m_panels.back();
}

void ChartWindow::addLines(SampleSource *source)
{
    const QList<SampleSeries> series = source->series();
    for (qsizetype i = 0; i < series.size(); ++i) {
        Panel &panel = panelFor(series[i].quantity);
        auto *line = new QLineSeries;
        // The line must be in the chart before its axes can be attached; the chart then owns it.
        panel.chart->addSeries(line);
        line->attachAxis(panel.times);
        line->attachAxis(panel.values);
        // Keeps the index of the line's value in what sample() returns, and the untranslated name,
        // which retranslate() needs at each change of language.
        m_lines.append({source, i, series[i].name, &panel, line});
    }
}

void ChartWindow::sampleNow()
{
    // Sources get the time since the window opened, which a change of the system clock should not
    // disturb; wall time serves only the time axis.
    const qint64 atMs = m_clock.elapsed();
    const qint64 wallMs = QDateTime::currentMSecsSinceEpoch();
    for (const auto &source : m_sources) {
        const QList<std::optional<double>> values = source->sample(atMs);
        for (const Line &line : std::as_const(m_lines)) {
            // An index past the end of the list also gives an empty optional. A missing value adds
            // no point, rather than a zero that would look like a measurement.
            if (line.source != source.get() || !values.value(line.index))
                continue;
            // The time axis takes milliseconds since the epoch, which a double holds exactly at
            // this size.
            line.series->append(double(wallMs), *values.value(line.index));
            // The oldest points are at the front, so trimming there bounds the memory of a chart
            // left open.
            const int surplus = line.series->count() - KeptSamples;
            if (surplus > 0)
                line.series->removePoints(0, surplus);
        }
    }
    fitAxes(wallMs);
}

void ChartWindow::fitAxes(qint64 nowMs)
{
    for (const auto &panel : m_panels) {
        // The range moves at every sampling, so the chart scrolls on even when no source had a
        // value.
        panel->times->setRange(QDateTime::fromMSecsSinceEpoch(nowMs - ShownMs),
                               QDateTime::fromMSecsSinceEpoch(nowMs));
        double highest = 0;
        for (const Line &line : std::as_const(m_lines)) {
            if (line.panel == panel.get())
                highest = std::max(highest, highestValue(line.series));
        }
        // All lines of the panel share this top: peaks of 120 and 340 give a range of 0 to 500.
        panel->values->setRange(0, roundTop(highest));
    }
}

QList<QLineSeries *> ChartWindow::lines() const
{
    QList<QLineSeries *> all;
    for (const Line &line : m_lines)
        all.append(line.series);
    return all;
}

QList<QChart *> ChartWindow::charts() const
{
    QList<QChart *> all;
    for (const auto &panel : m_panels)
        all.append(panel->chart);
    return all;
}

void ChartWindow::changeEvent(QEvent *event)
{
    // Qt sends this event when a translator is installed or removed, so an open chart changes
    // language in place.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ChartWindow::retranslate()
{
    setWindowTitle(tr("图表") + QStringLiteral(" - ") + applicationTitle());
    for (const auto &panel : m_panels) {
        panel->times->setTitleText(tr("时间"));
        panel->values->setTitleText(quantityTitle(panel->quantity));
    }
    // The names come from the sources and are looked up in the context "Chart", not in this
    // class's own.
    for (const Line &line : std::as_const(m_lines))
        line.series->setName(QCoreApplication::translate("Chart", line.name));
}
