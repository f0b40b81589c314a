// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/arrivalstamp.h"

#include <QDateTime>

// Formats an arrival as a line prefix, reusing the cached text while the second stays the same and
// adding the microseconds afresh.
QString ArrivalStamp::operator()(const timespec &arrival)
{
    // The empty text marks the first call: an arrival in second 0 would equal m_second's initial
    // value.
    if (arrival.tv_sec != m_second || m_secondText.isEmpty()) {
        m_second = arrival.tv_sec;
        m_secondText = QDateTime::fromSecsSinceEpoch(qint64(arrival.tv_sec))
                           .toString(QStringLiteral("HH:mm:ss."));
    }
    const long micros = arrival.tv_nsec / 1000;
    return m_secondText + QStringLiteral("%1 ").arg(micros, 6, 10, QLatin1Char('0'));
}
