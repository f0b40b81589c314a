// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"
#include "ui/chartwindow.h"

#include <QObject>
#include <QPointer>

class FeatureSet;
class QWidget;

// 图表… on the receive log's menu: opens the chart of the endpoint's rates
// (or raises it when it is open already), a window of its own over window.
// The chart lives only while it is open.
class ChartEntry : public QObject, public Feature
{
    Q_OBJECT

public:
    ChartEntry(FeatureSet &features, QWidget *window);

    void open();
    // The chart while it is open; null otherwise.
    ChartWindow *chart() const { return m_chart; }

    QList<MenuEntry> menuEntries(MenuHost host) override;
    void close() override;

private:
    FeatureSet &m_features;
    QWidget *m_window;
    QPointer<ChartWindow> m_chart;
};
