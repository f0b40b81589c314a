// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/arrivalstamp.h"

#include <QDateTime>

// Formats an arrival as local time, reusing the text up to the seconds while calls stay within one
// second.
QString ArrivalStamp::operator()(std::chrono::system_clock::time_point arrival)
{
    using namespace std::chrono;
    const auto second = floor<seconds>(arrival);
    // The empty text marks the first call, when m_second is still the epoch.
    if (second != m_second || m_secondText.isEmpty()) {
        m_second = second;
        m_secondText = QDateTime::fromSecsSinceEpoch(second.time_since_epoch().count())
                           .toString(QStringLiteral("HH:mm:ss."));
    }
    // Rounding down keeps this within 0 to 999999; 42 becomes "000042".
    const auto micros = duration_cast<microseconds>(arrival - second).count();
    return m_secondText + QStringLiteral("%1 ").arg(micros, 6, 10, QLatin1Char('0'));
}
