// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/roundtrips.h"

#include "core/measure.h"
#include "core/measurereport.h"
#include "core/pacedload.h"
#include "core/udpendpoint.h"

#include <algorithm>
#include <random>

namespace {

// A rate an echo peer answers in full (this program's --echo answers 100 a
// second after a first burst), for ten seconds.
net::LoadPlan firstPlan()
{
    net::LoadPlan plan;
    plan.perSecond = 10;
    plan.count = 100;
    return plan;
}

} // namespace

RoundTrips::RoundTrips(UdpEndpoint &endpoint, PacedLoad &load, QObject *parent)
    : QObject(parent)
    , m_endpoint(endpoint)
    , m_load(load)
    , m_plan(firstPlan())
{
    m_intervals.setTimerType(Qt::PreciseTimer);
    m_intervals.setInterval(Measure::DefaultReportEveryMs);
    connect(&m_intervals, &QTimer::timeout, this, &RoundTrips::endInterval);
    m_echoWait.setSingleShot(true);
    connect(&m_echoWait, &QTimer::timeout, this, &RoundTrips::finish);
    // The load belongs to others too, so loadEnded() goes by the phase to tell whether the end
    // concerns this run.
    connect(&load, &PacedLoad::finished, this, &RoundTrips::loadEnded);
}

// The stream id is chosen, and its echoes matched, before the first probe
// goes out: an echo may come back before the load's start has returned.
void RoundTrips::start(net::LoadPlan plan)
{
    // Checked before finish(), so that a bad plan does not end a run under way.
    if (const std::string problem = plan.problem(); !problem.empty())
        throw std::invalid_argument(problem);
    finish();
    std::random_device seed;
    plan.payload = net::LoadPayload::Probe;
    plan.stream = seed();
    m_endpoint.startRoundTrips(*plan.stream);
    try {
        // The phase is still Idle here; if the load refuses to start, undoing the matching is all
        // the cleanup there is.
        m_load.start(plan);
    } catch (...) {
        m_endpoint.stopRoundTrips();
        throw;
    }
    m_stream = *plan.stream;
    m_phase = Phase::Sending;
    m_startedUs = epochMicroseconds();
    // An empty interval at the start time: endInterval() takes each start from the previous end,
    // so the first one begins here.
    m_latest = {m_startedUs, m_startedUs, {}};
    m_summary.reset();
    m_intervals.start();
}

void RoundTrips::stop()
{
    // The phase is not changed here; that is left to loadEnded(), when the load reports its end.
    if (m_phase == Phase::Sending)
        m_load.stop();
}

void RoundTrips::close()
{
    // Must come before finish(), which sets the phase to Idle; stop() would then do nothing and
    // the load would go on sending.
    stop();
    finish();
}

std::uint64_t RoundTrips::sent() const
{
    return m_load.progress().sent;
}

void RoundTrips::endInterval()
{
    if (!active())
        return;
    // Intervals join without a gap, even when one is ended early by hand.
    m_latest.startUs = m_latest.endUs;
    m_latest.endUs = epochMicroseconds();
    if (std::optional<net::RttReport> report = m_endpoint.takeRoundTrips())
        m_latest.report = std::move(*report);
    emit intervalEnded(m_latest);
    if (m_phase == Phase::AwaitingEchoes)
        awaitEchoes();
}

void RoundTrips::finish()
{
    if (!active())
        return;
    m_intervals.stop();
    // Needs the phase still active and the endpoint still matching, to collect the last echoes.
    // While echoes are awaited it also restarts m_echoWait, so that timer is stopped only
    // afterwards.
    endInterval();
    m_echoWait.stop();
    m_endpoint.stopRoundTrips();
    m_phase = Phase::Idle;
    // The last report serves for the whole run because its total counts from the start; its
    // interval part remains that of the last interval.
    m_summary = RoundTripInterval{m_startedUs, m_latest.endUs, m_latest.report};
    emit finished(*m_summary);
}

void RoundTrips::loadEnded()
{
    if (m_phase != Phase::Sending)
        return;
    m_phase = Phase::AwaitingEchoes;
    m_sinceLoadEnded.start();
    awaitEchoes();
}

// Each interval that ends may have seen a longer round trip: the wait grows
// with it.
void RoundTrips::awaitEchoes()
{
    // The wait counts from the end of the load, not from this call: with a longest round trip of
    // 900 ms it is 1800 ms, and 700 ms after the end 1100 are left. If the time is already over,
    // zero lets the timer fire at once.
    const qint64 left = echoWaitMs(m_latest.report.total.roundTrips) - m_sinceLoadEnded.elapsed();
    m_echoWait.start(int(std::max<qint64>(left, 0)));
}

int RoundTrips::echoWaitMs(const net::RttHistogram &roundTrips)
{
    // From nanoseconds to whole milliseconds. Without any round trip the 0 is raised to
    // LeastEchoWaitMs below; 300 ms doubles to 600 and becomes 1000 too, while 2500 ms gives 5000.
    const std::uint64_t longestMs = roundTrips.count() > 0 ? roundTrips.max() / 1'000'000 : 0;
    return int(std::clamp<std::uint64_t>(2 * longestMs, LeastEchoWaitMs, MostEchoWaitMs));
}

QString RoundTrips::millisecondsText(std::uint64_t ns)
{
    const double ms = double(ns) / 1e6;
    // Fewer decimals as the number grows: 0.123 ms, 12.34 ms, 250 ms.
    const int decimals = ms < 1 ? 3 : ms < 100 ? 2 : 0;
    return QString::number(ms, 'f', decimals) + QStringLiteral(" ms");
}

QString RoundTrips::progressNote() const
{
    if (!active())
        return m_summary ? summaryNote() : QString();
    const net::RttFigures &now = m_latest.report.interval;
    if (now.roundTrips.count() == 0)
        return tr("往返 尚无回声 丢失 %1").arg(now.echoes.skipped);
    return tr("往返 p50 %1 p99 %2 丢失 %3")
        .arg(millisecondsText(now.roundTrips.percentile(0.5)),
             millisecondsText(now.roundTrips.percentile(0.99)))
        .arg(now.echoes.skipped);
}

// What never came back is what was sent less the echoes received.
QString RoundTrips::summaryNote() const
{
    // Relies on m_summary being set, which progressNote() tests before calling.
    const net::RttFigures &total = m_summary->report.total;
    const std::uint64_t sent = this->sent();
    const std::uint64_t back = total.echoes.received;
    // The min keeps the unsigned difference from wrapping: 100 sent and 102 back give 0 lost.
    const std::uint64_t lost = sent - std::min(sent, back);
    QString note = tr("往返 发 %1 回 %2 丢失 %3").arg(sent).arg(back).arg(lost);
    if (total.roundTrips.count() == 0)
        return note;
    return note
        + tr(", 最小 %1 p50 %2 p99 %3 最大 %4")
              .arg(millisecondsText(total.roundTrips.min()),
                   millisecondsText(total.roundTrips.percentile(0.5)),
                   millisecondsText(total.roundTrips.percentile(0.99)),
                   millisecondsText(total.roundTrips.max()));
}

QList<MenuEntry> RoundTrips::menuEntries(MenuHost host)
{
    if (host != MenuHost::SendBox)
        return {};
    if (m_phase == Phase::Sending)
        return {MenuEntry::action(tr("停止往返测量"), [this] { stop(); })};
    // Also offered while echoes are awaited; start() then finishes that run first.
    return {MenuEntry::askNumbers(tr("往返测量…"), PacedLoad::planFields(m_plan),
                                  [this](const QList<qint64> &numbers) {
                                      net::LoadPlan plan = PacedLoad::planWith(m_plan, numbers);
                                      plan.payload = net::LoadPayload::Probe;
                                      // Comes before m_plan is set, so a plan that start() throws
                                      // on is not remembered. start() works on a copy, so the
                                      // stream id it picks stays out of m_plan.
                                      start(plan);
                                      m_plan = plan;
                                  })};
}
