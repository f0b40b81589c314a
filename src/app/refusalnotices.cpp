// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/refusalnotices.h"

#include "core/peerentry.h"
#include "core/refusaltext.h"

#include <QElapsedTimer>

#include <memory>

// A destination's first refusal is written at once; later ones are added to its table entry until
// QuietMs has passed since its last line. Both add() and a repeating timer call tellDue(), which
// writes the counts that are due and drops idle entries, and the timer stops once the table is
// empty. flush() writes what is left without waiting.
RefusalNotices::RefusalNotices(Write write, QObject *parent)
    : QObject(parent)
    , m_write(std::move(write))
{
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    m_clock = [elapsed] { return elapsed->elapsed(); };
    m_due.setInterval(int(QuietMs));
    connect(&m_due, &QTimer::timeout, this, &RefusalNotices::tellDue);
}

void RefusalNotices::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void RefusalNotices::add(const net::Refusal &refusal)
{
    const QString destination = peerEntry(refusal.destination.ipText(), refusal.destination.port());
    const auto found = m_held.find(destination);
    if (found == m_held.end()) {
        Held &held = m_held[destination];
        held.what = refusal.what;
        tell(destination, held, refusal.times);
    } else {
        found->times += refusal.times;
        found->what = refusal.what;
        tellDue();
    }
    if (!m_due.isActive())
        m_due.start();
}

void RefusalNotices::tell(const QString &destination, Held &held, std::uint64_t times)
{
    QString line =
        QStringLiteral("tamseludp: %1: %2").arg(destination, unreachableWords(held.what));
    if (times > 1)
        line += QStringLiteral(" (%1 times)").arg(times);
    m_write(line);
    // Each line starts a new quiet period, and zeroing the count keeps its refusals from being
    // told twice.
    held.toldAtMs = m_clock();
    held.times = 0;
}

// Destinations quiet for QuietMs are forgotten, so the table stays small.
void RefusalNotices::tellDue()
{
    const qint64 now = m_clock();
    for (auto each = m_held.begin(); each != m_held.end();) {
        // With refusals at 0, 300 and 900 ms, the first is told at 0, a tick at 1000 tells "(2
        // times)", and a tick at 2000 finds no count and drops the entry.
        if (now - each->toldAtMs < QuietMs) {
            ++each;
        } else if (each->times > 0) {
            tell(each.key(), *each, each->times);
            ++each;
        } else {
            each = m_held.erase(each);
        }
    }
    if (m_held.isEmpty())
        m_due.stop();
}

void RefusalNotices::flush()
{
    for (auto each = m_held.begin(); each != m_held.end(); ++each) {
        if (each->times > 0)
            tell(each.key(), *each, each->times);
    }
    m_held.clear();
    m_due.stop();
}
