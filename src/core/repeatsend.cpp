// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/repeatsend.h"

#include "core/failurerule.h"
#include "core/hostlookupwait.h"

#include <stdexcept>

RepeatSend::RepeatSend(std::function<void()> send, FailureRule &failures, QObject *parent)
    : QObject(parent)
    , m_send(std::move(send))
    , m_failures(failures)
{
    // A beat due while a send waits for its look-up comes after it, so
    // look-ups never pile up.
    m_timer.setHold(&HostLookupWait::outstanding);
    connect(&m_timer, &RepeatTimer::beat, this, &RepeatSend::beat);
}

void RepeatSend::start(qint64 intervalMs, qint64 count)
{
    if (!m_timer.start(intervalMs, count))
        throw std::out_of_range("repeat interval or count out of range");
}

void RepeatSend::stop()
{
    m_timer.stop();
}

QString RepeatSend::progressNote() const
{
    if (!active())
        return {};
    const QString of = total() > 0 ? QString::number(total()) : QStringLiteral("∞");
    return tr("定时发送 %1/%2").arg(fired()).arg(of);
}

void RepeatSend::beat()
{
    // Stopped before the failure is reported: a box's event loop must not
    // run further beats.
    m_failures.run([this] {
        try {
            m_send();
        } catch (...) {
            m_timer.stop();
            throw;
        }
    });
}

QList<MenuEntry> RepeatSend::menuEntries(MenuHost host)
{
    if (host != MenuHost::SendBox)
        return {};
    if (active())
        return {MenuEntry::action(tr("停止定时发送"), [this] { stop(); })};
    const QList<MenuEntry::NumberField> fields = {
        {tr("间隔 (毫秒, 1-3600000)"), tr("间隔"), QStringLiteral("1000")},
        {tr("次数 (0 为不限)"), tr("次数"), QStringLiteral("0")},
    };
    return {MenuEntry::askNumbers(tr("定时发送…"), fields, [this](const QList<qint64> &numbers) {
        start(numbers.at(0), numbers.at(1));
    })};
}
