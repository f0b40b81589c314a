// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/destination.h"
#include "core/language.h"
#include "core/replyrules.h"

#include "net/loadsender.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What the command line asks of the window at start. Every member left at
// its default leaves the window as it always starts.
struct StartOptions
{
    std::optional<std::uint16_t> listenPort;
    std::optional<Destination> destination; // --to
    std::optional<QString> sendText;
    bool hexSend = false;
    bool fields = false; // --fields: 字段
    bool hexDisplay = false;
    bool statistics = false;
    bool timestamps = false;
    bool showSender = false;
    bool showSent = false;
    bool hexDump = false; // sets hexDisplay too
    QString encoding;     // --encoding: a name ICU knows; empty: UTF-8
    std::optional<int> repeatIntervalMs;
    int repeatCount = 0; // with repeatIntervalMs; 0: until stopped
    QString captureFile; // empty: no capture; "-": standard output
    // Without a window (--no-window) and its options.
    bool noWindow = false;
    QString dataFile; // --data-file, or "-" for --data - (standard input)
    std::optional<int> waitMs;
    std::optional<int> expectCount;
    std::optional<ReplyRules> replyRules; // --echo or --reply-rules
    QString sendFile;                     // empty: none
    int sendChunk = 1024;
    int sendRate = 100; // 0: unpaced
    int sendCount = 0;  // --count with --send-file; 0: the whole file
    bool load = false;  // --load: a load of loadPlan at start
    net::LoadPlan loadPlan;
    bool rtt = false;       // --rtt: load is set too, a load of probes whose echoes are timed
    bool ipv6 = false;      // --ipv6: a dual-stack endpoint
    bool broadcast = false; // --broadcast: 允许广播
    QString bindAddress;    // --bind: into 本地IP, 绑定本地IP ticked; empty: none
    QStringList joins;      // --join: groups as GROUP[@INTERFACE], in order
    std::optional<int> multicastHops;
    std::optional<bool> multicastLoop;
    bool measure = false; // --measure: 测量
    std::optional<int> reportEveryMs;
    // Without a window: --report (text unless json) and --quiet.
    enum class ReportForm { Text, Json };
    std::optional<ReportForm> report;
    bool quiet = false;
    // --language: the window's for this run; without it the remembered one.
    std::optional<Language> language;
    // --payloads: 常用数据 from this file; empty: the default one.
    QString payloadsFile;
    // --send-saved: the saved payload sent, or the sequence played, at start.
    QString sendSaved;

    friend bool operator==(const StartOptions &, const StartOptions &) = default;
};
