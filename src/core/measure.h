// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"

#include "net/streammeter.h"

#include <QObject>
#include <QTimer>

#include <vector>

class UdpEndpoint;

// The streams of probes over one interval: what each did in it, and since
// measuring began. Times in microseconds since the epoch.
struct MeasureInterval
{
    qint64 startUs = 0;
    qint64 endUs = 0;
    std::vector<net::StreamReport> streams;
};

// 测量: measures the streams of probes the endpoint receives (the counting
// itself runs on the endpoint's listener thread) and ends an interval every
// reportEvery() milliseconds, keeping the latest for the strip. Off at start.
class Measure : public QObject, public Feature
{
    Q_OBJECT

public:
    static constexpr int DefaultReportEveryMs = 1000;

    explicit Measure(UdpEndpoint &endpoint, QObject *parent = nullptr);

    bool on() const { return m_timer.isActive(); }
    // On starts every stream afresh; off ends the interval under way first.
    void setOn(bool on);
    int reportEvery() const { return m_timer.interval(); }
    void setReportEvery(int ms) { m_timer.setInterval(ms); }
    // Ends the interval under way now and reports it.
    void endInterval();
    const MeasureInterval &latest() const { return m_latest; }
    // When measuring began, in microseconds since the epoch.
    qint64 startedUs() const { return m_startedUs; }

    QList<MenuEntry> menuEntries(MenuHost host) override;
    QString progressNote() const override;

signals:
    void intervalEnded(const MeasureInterval &interval);

private:
    UdpEndpoint &m_endpoint;
    QTimer m_timer;
    MeasureInterval m_latest;
    qint64 m_startedUs = 0;
};
