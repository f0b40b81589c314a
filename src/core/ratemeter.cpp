// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/ratemeter.h"

void RateMeter::add(qint64 atMs, quint64 total)
{
    if (!m_samples.empty() && total < m_samples.back().second)
        m_samples.clear(); // the count was reset
    m_samples.emplace_back(atMs, total);
    // Keep the newest sample at least a second old, and none older.
    while (m_samples.size() > 2 && atMs - m_samples[1].first >= 1000)
        m_samples.pop_front();
}

double RateMeter::perSecond() const
{
    if (m_samples.size() < 2)
        return 0;
    const auto &[fromMs, fromTotal] = m_samples.front();
    const auto &[toMs, toTotal] = m_samples.back();
    if (toMs <= fromMs)
        return 0;
    return double(toTotal - fromTotal) * 1000.0 / double(toMs - fromMs);
}
