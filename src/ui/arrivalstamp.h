// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

#include <chrono>

// The arrival time put in front of a log line: local time as
// "HH:MM:SS.uuuuuu " (microseconds, and a space).
class ArrivalStamp
{
public:
    QString operator()(std::chrono::system_clock::time_point arrival);

private:
    // Datagrams come in bursts within one second: its text is worked out once.
    std::chrono::sys_seconds m_second{};
    QString m_secondText;
};
