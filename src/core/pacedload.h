// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/destination.h"
#include "core/feature.h"

#include "net/loadsender.h"

#include <QByteArray>
#include <QObject>

#include <functional>

class UdpEndpoint;

// A load at a chosen rate and size (负载发送…): sent by the endpoint's load
// thread from its port to the destination, which is resolved first, so that
// nothing goes out when it cannot be. Its datagrams count, and are captured
// and shown, as every send is. A load that reached its count or duration
// short of its rate by more than 1% says so.
class PacedLoad : public QObject, public Feature
{
    Q_OBJECT

public:
    static constexpr qint64 MostPerSecond = net::LoadPlan::MostPerSecond;

    // destination throws when there is none to be read; data gives the
    // bytes of the data form, taken at each start.
    PacedLoad(UdpEndpoint &endpoint, std::function<Destination()> destination,
              std::function<QByteArray()> data, QObject *parent = nullptr);

    // The plan 负载发送… starts with; its data is taken at each start.
    const net::LoadPlan &plan() const { return m_plan; }
    // Throws std::invalid_argument, changing nothing, for a plan out of range.
    void setPlan(const net::LoadPlan &plan);
    // Starts plan (its data taken from data() for the data form); a load
    // running is ended first. Throws, changing nothing, for a plan out of
    // range (std::invalid_argument) and a destination that cannot be reached.
    void start(net::LoadPlan plan);
    void stop();
    bool active() const { return m_running; }

    // Whether a load that ended by itself (its count or duration reached)
    // achieved less than 99% of perSecond; a stopped one is not judged.
    static bool shortOfRate(const net::LoadProgress &progress, std::uint64_t perSecond);
    // The running or last load.
    net::LoadProgress progress() const;
    // What a dialog asks of a plan: its rate, smallest and largest size,
    // count and duration, first as in plan; and plan with the numbers given.
    // planWith throws std::invalid_argument for a plan out of range.
    static QList<MenuEntry::NumberField> planFields(const net::LoadPlan &plan);
    static net::LoadPlan planWith(net::LoadPlan plan, const QList<qint64> &numbers);

    // "负载 N 个 R/秒" while running; "负载未达 ASKED/秒: R/秒" after a load
    // that fell short, until the next.
    QString progressNote() const override;
    QList<MenuEntry> menuEntries(MenuHost host) override;
    void close() override { stop(); }

signals:
    void finished(const net::LoadProgress &progress, bool shortOfRate);

private:
    void ended();

    UdpEndpoint &m_endpoint;
    std::function<Destination()> m_destination;
    std::function<QByteArray()> m_data;
    net::LoadPlan m_plan;
    std::uint64_t m_askedPerSecond = 0;
    bool m_running = false;
    bool m_short = false;
};
