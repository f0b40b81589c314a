// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QtGlobal>

#include <deque>
#include <utility>

// A count's rate of growth over about the last second, from samples of its
// running total.
class RateMeter
{
public:
    void add(qint64 atMs, quint64 total);
    double perSecond() const;
    void clear() { m_samples.clear(); }

private:
    std::deque<std::pair<qint64, quint64>> m_samples;
};
