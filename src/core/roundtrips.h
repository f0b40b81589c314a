// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"

#include "net/loadsender.h"
#include "net/rttmeter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

class PacedLoad;
class UdpEndpoint;

// The echoes of this run's probes over one interval, and since the round
// trips began. Times in microseconds since the epoch.
struct RoundTripInterval
{
    qint64 startUs = 0;
    qint64 endUs = 0;
    net::RttReport report;
};

// 往返测量… (and --rtt): a load of probes to the destination whose echoes
// are matched by this run's stream id and timed; an interval ends every
// reportEvery() milliseconds. Once the load has ended, echoes are awaited
// for a second, or twice the longest round trip seen if longer; then the
// last interval ends and the whole run is told (finished). Off at start.
class RoundTrips : public QObject, public Feature
{
    Q_OBJECT

public:
    static constexpr int LeastEchoWaitMs = 1000;
    static constexpr int MostEchoWaitMs = 3'600'000;

    RoundTrips(UdpEndpoint &endpoint, PacedLoad &load, QObject *parent = nullptr);

    // The plan 往返测量… starts with.
    const net::LoadPlan &plan() const { return m_plan; }
    // Starts plan as a load of probes under a new stream id, matching their
    // echoes from before the first goes out; round trips running are ended
    // first. Throws as PacedLoad::start does, changing nothing.
    void start(net::LoadPlan plan);
    // Ends the load; its last echoes are still awaited.
    void stop();
    // Ends the interval under way and tells the whole run now.
    void finish();
    // From the start until the whole run is told.
    bool active() const { return m_phase != Phase::Idle; }

    std::uint32_t stream() const { return m_stream; }
    // The probes the load sent.
    std::uint64_t sent() const;
    int reportEvery() const { return m_intervals.interval(); }
    void setReportEvery(int ms) { m_intervals.setInterval(ms); }
    // Ends the interval under way now and reports it.
    void endInterval();
    const RoundTripInterval &latest() const { return m_latest; }
    // The whole of the last run, once it was told.
    const std::optional<RoundTripInterval> &summary() const { return m_summary; }

    // How long to await echoes after the last probe, given those seen so far.
    static int echoWaitMs(const net::RttHistogram &roundTrips);
    // "0.123 ms": a round trip, short enough for the strip.
    static QString millisecondsText(std::uint64_t ns);

    // The latest interval's percentiles and lost echoes while running; the
    // run's summary once it was told, until the next.
    QString progressNote() const override;
    QList<MenuEntry> menuEntries(MenuHost host) override;
    void close() override;

signals:
    void intervalEnded(const RoundTripInterval &interval);
    // The whole run: from its start to its last interval's end, its totals.
    void finished(const RoundTripInterval &whole);

private:
    enum class Phase { Idle, Sending, AwaitingEchoes };

    void loadEnded();
    void awaitEchoes();
    QString summaryNote() const;

    UdpEndpoint &m_endpoint;
    PacedLoad &m_load;
    net::LoadPlan m_plan;
    Phase m_phase = Phase::Idle;
    std::uint32_t m_stream = 0;
    qint64 m_startedUs = 0;
    RoundTripInterval m_latest;
    std::optional<RoundTripInterval> m_summary;
    QTimer m_intervals;
    QTimer m_echoWait;
    QElapsedTimer m_sinceLoadEnded;
};
