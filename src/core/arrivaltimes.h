// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/arrivalstamp.h"
#include "core/feature.h"

#include <QCoreApplication>

class LogLineFormat;

// Arrival times in front of the log's lines: each datagram handled while
// they are shown begins with the moment it reached the socket (a sent one:
// the moment just after it was sent).
class ArrivalTimes : public Feature
{
    Q_DECLARE_TR_FUNCTIONS(ArrivalTimes)

public:
    explicit ArrivalTimes(LogLineFormat &format);

    bool shown() const { return m_shown; }
    void setShown(bool shown) { m_shown = shown; }

    QList<MenuEntry> menuEntries(MenuHost host) override;

private:
    ArrivalStamp m_stamp;
    bool m_shown = false;
};
