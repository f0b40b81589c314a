// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QtGlobal>

#include <string>
#include <unordered_map>

// At most so many a second from each sender: each sender's count starts
// afresh a second after its first in the current second. It keeps at most
// MostSenders senders; while that many have counts of the current second, a
// new sender is refused.
class SenderRateLimit
{
public:
    static constexpr std::size_t MostSenders = 4096;

    explicit SenderRateLimit(int perSecond = 100)
        : m_perSecond(perSecond)
    {
    }

    // Whether one more from sender may pass at nowMs, on a steady clock;
    // counts it when it may.
    bool admit(const std::string &sender, qint64 nowMs);

private:
    struct Second
    {
        qint64 startMs = 0;
        int count = 0;
    };

    void forgetPastSeconds(qint64 nowMs);

    int m_perSecond;
    std::unordered_map<std::string, Second> m_seconds;
};
