// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/senderratelimit.h"

namespace {

constexpr qint64 OneSecondMs = 1000;

} // namespace

bool SenderRateLimit::admit(const std::string &sender, qint64 nowMs)
{
    Second &second = seenNow(sender, nowMs);
    if (nowMs - second.startMs >= OneSecondMs) {
        second.startMs = nowMs;
        second.count = 0;
    }
    if (second.count >= m_perSecond)
        return false;
    ++second.count;
    return true;
}

// The sender's count, moved to the front; a new one in the place of the one
// seen longest ago when all places are taken.
SenderRateLimit::Second &SenderRateLimit::seenNow(const std::string &sender, qint64 nowMs)
{
    if (const auto found = m_places.find(sender); found != m_places.end()) {
        m_bySeen.splice(m_bySeen.begin(), m_bySeen, found->second);
        return m_bySeen.front();
    }
    if (m_places.size() >= MostSenders) {
        m_places.erase(m_bySeen.back().sender);
        m_bySeen.pop_back();
    }
    m_bySeen.push_front(Second{sender, nowMs, 0});
    m_places.emplace(sender, m_bySeen.begin());
    return m_bySeen.front();
}
