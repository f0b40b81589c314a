// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

#include <ctime>

// The arrival time put in front of a log line: local time as
// "HH:MM:SS.uuuuuu " (microseconds, and a space).
class ArrivalStamp
{
public:
    QString operator()(const timespec &arrival);

private:
    // Datagrams come in bursts within one second: its text is worked out once.
    time_t m_second = 0;
    QString m_secondText;
};
