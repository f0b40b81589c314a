// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/pacedload.h"

#include "core/udpendpoint.h"

#include <stdexcept>

namespace {

// Runs a load through the endpoint and judges how it ended. start() checks the plan, reads the
// destination and any data, and hands them to the endpoint, which does the sending. The endpoint's
// loadEnded signal leads to ended(), which compares the achieved rate with the asked one and emits
// finished(). The running and short flags set along the way decide what progressNote() shows, and
// the running flag also selects the menu.
void checkPlan(const net::LoadPlan &plan)
{
    if (const std::string problem = plan.problem(); !problem.empty())
        throw std::invalid_argument(problem);
}

} // namespace

PacedLoad::PacedLoad(UdpEndpoint &endpoint, std::function<Destination()> destination,
                     std::function<QByteArray()> data, QObject *parent)
    : QObject(parent)
    , m_endpoint(endpoint)
    , m_destination(std::move(destination))
    , m_data(std::move(data))
{
    connect(&endpoint, &UdpEndpoint::loadEnded, this, &PacedLoad::ended);
}

void PacedLoad::setPlan(const net::LoadPlan &plan)
{
    checkPlan(plan);
    m_plan = plan;
}

void PacedLoad::start(net::LoadPlan plan)
{
    checkPlan(plan);
    // Read before the endpoint is touched, so a destination that throws leaves a running load
    // alone.
    const Destination to = m_destination();
    if (plan.payload == net::LoadPayload::Data) {
        const QByteArray data = m_data();
        // Copied by length, so zero bytes in the data are kept. The plan is this call's own copy,
        // so m_plan does not take on the data.
        plan.data.assign(data.constData(), std::size_t(data.size()));
    }
    try {
        m_endpoint.startLoad(to, plan);
    } catch (const std::exception &error) {
        // Puts the destination in front of the cause. Whatever exception type came in, a
        // std::runtime_error goes out.
        throw std::runtime_error(
            (QStringLiteral("load to ") + destinationText(to) + QStringLiteral(": ")).toStdString()
            + error.what());
    }
    // Reached only once startLoad() has returned, so a refused start does not mark a load as
    // running.
    m_askedPerSecond = plan.perSecond;
    m_running = true;
    m_short = false;
}

void PacedLoad::stop()
{
    // The running flag is not cleared here; ended() does that when the endpoint reports the end.
    if (m_running)
        m_endpoint.stopLoad();
}

bool PacedLoad::shortOfRate(const net::LoadProgress &progress, std::uint64_t perSecond)
{
    // A rate of 0 means unlimited and cannot be missed. When 1000 per second were asked, 985 is
    // short and 995 is not.
    return perSecond > 0 && !progress.stopped
        && progress.achievedPerSecond() < 0.99 * double(perSecond);
}

net::LoadProgress PacedLoad::progress() const
{
    return m_endpoint.loadProgress();
}

void PacedLoad::ended()
{
    // Ignores an end reported while no load started here is running.
    if (!m_running)
        return;
    // Cleared before the signal, so a slot already sees active() as false and may start the next
    // load.
    m_running = false;
    const net::LoadProgress last = progress();
    // Compares with the rate given to start(), since setPlan() may have changed m_plan while the
    // load ran.
    m_short = shortOfRate(last, m_askedPerSecond);
    emit finished(last, m_short);
}

QString PacedLoad::progressNote() const
{
    if (m_running) {
        const net::LoadProgress now = progress();
        return tr("负载 %1 个 %2/秒").arg(now.sent).arg(qRound64(now.achievedPerSecond()));
    }
    if (m_short)
        return tr("负载未达 %1/秒: %2/秒")
            .arg(m_askedPerSecond)
            .arg(qRound64(progress().achievedPerSecond()));
    return {};
}

QList<MenuEntry::NumberField> PacedLoad::planFields(const net::LoadPlan &plan)
{
    // planWith() reads the answers by position, so the order of these fields must match its
    // indexes.
    return {
        {tr("每秒包数 (0 为不限速)"), tr("每秒包数"), QString::number(plan.perSecond)},
        {tr("最小字节 (1-65507)"), tr("最小字节"), QString::number(plan.smallest)},
        {tr("最大字节 (1-65507)"), tr("最大字节"), QString::number(plan.largest)},
        {tr("包数 (0 为不限)"), tr("包数"), QString::number(plan.count)},
        {tr("时长 (毫秒, 0 为不限)"), tr("时长"), QString::number(plan.duration.count())},
    };
}

net::LoadPlan PacedLoad::planWith(net::LoadPlan plan, const QList<qint64> &numbers)
{
    // Checked before the casts below, where -1 would turn into a huge unsigned number. The list
    // must hold five numbers, as at() does not accept a missing index.
    for (const qint64 number : numbers)
        if (number < 0)
            throw std::invalid_argument("a negative number");
    plan.perSecond = std::uint64_t(numbers.at(0));
    plan.smallest = std::size_t(numbers.at(1));
    plan.largest = std::size_t(numbers.at(2));
    plan.count = std::uint64_t(numbers.at(3));
    plan.duration = std::chrono::milliseconds(numbers.at(4));
    checkPlan(plan);
    return plan;
}

QList<MenuEntry> PacedLoad::menuEntries(MenuHost host)
{
    if (host != MenuHost::SendBox)
        return {};
    if (m_running)
        return {MenuEntry::action(tr("停止负载"), [this] { stop(); })};
    const auto form = [this](const QString &text, net::LoadPayload payload) {
        // Only ticking acts: the choice that gets ticked sets the payload, so clearing the old one
        // needs no change.
        return MenuEntry::toggle(text, m_plan.payload == payload, [this, payload](bool on) {
            if (on)
                m_plan.payload = payload;
        });
    };
    return {MenuEntry::askNumbers(tr("负载发送…"), planFields(m_plan),
                                  [this](const QList<qint64> &numbers) {
                                      // Out-of-range numbers throw here, before the plan is
                                      // stored. The payload form comes from m_plan, as the dialog
                                      // asks only for numbers. Because setPlan() precedes start(),
                                      // the dialog offers these numbers again even when the start
                                      // fails.
                                      const net::LoadPlan plan = planWith(m_plan, numbers);
                                      setPlan(plan);
                                      start(plan);
                                  }),
            MenuEntry::choicesOf(tr("负载内容"),
                                 {form(tr("探测包"), net::LoadPayload::Probe),
                                  form(tr("发送框数据"), net::LoadPayload::Data),
                                  form(tr("随机字节"), net::LoadPayload::Random)})};
}
