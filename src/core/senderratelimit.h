// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QtGlobal>

#include <list>
#include <string>
#include <unordered_map>

// At most so many a second from each sender: each sender's count starts
// afresh a second after its first in the current second. It keeps the
// MostSenders senders seen last; a new sender takes the place of the one seen
// longest ago, so that no crowd of new senders can keep another one out.
class SenderRateLimit
{
public:
    static constexpr std::size_t MostSenders = 4096;

    explicit SenderRateLimit(int perSecond = 100)
        : m_perSecond(perSecond)
    {
    }
    // The senders' places point into the list, which a move keeps.
    SenderRateLimit(const SenderRateLimit &) = delete;
    SenderRateLimit &operator=(const SenderRateLimit &) = delete;
    SenderRateLimit(SenderRateLimit &&) = default;
    SenderRateLimit &operator=(SenderRateLimit &&) = default;

    // Whether one more from sender may pass at nowMs, on a steady clock;
    // counts it when it may.
    bool admit(const std::string &sender, qint64 nowMs);

private:
    struct Second
    {
        std::string sender;
        qint64 startMs = 0;
        int count = 0;
    };
    using Seen = std::list<Second>; // the one seen last first

    Second &seenNow(const std::string &sender, qint64 nowMs);

    int m_perSecond;
    Seen m_bySeen;
    std::unordered_map<std::string, Seen::iterator> m_places;
};
