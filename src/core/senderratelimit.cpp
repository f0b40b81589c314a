// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/senderratelimit.h"

#include <iterator>

namespace {

constexpr qint64 OneSecondMs = 1000;

} // namespace

bool SenderRateLimit::admit(const std::string &sender, qint64 nowMs)
{
    auto found = m_seconds.find(sender);
    if (found == m_seconds.end()) {
        if (m_seconds.size() >= MostSenders)
            forgetPastSeconds(nowMs);
        if (m_seconds.size() >= MostSenders)
            return false;
        found = m_seconds.emplace(sender, Second{nowMs, 0}).first;
    }
    Second &second = found->second;
    if (nowMs - second.startMs >= OneSecondMs)
        second = {nowMs, 0};
    if (second.count >= m_perSecond)
        return false;
    ++second.count;
    return true;
}

void SenderRateLimit::forgetPastSeconds(qint64 nowMs)
{
    for (auto each = m_seconds.begin(); each != m_seconds.end();) {
        if (nowMs - each->second.startMs >= OneSecondMs)
            each = m_seconds.erase(each);
        else
            ++each;
    }
}
