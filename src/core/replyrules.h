// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// One automatic reply: what a datagram must be like, and what goes back.
struct ReplyRule
{
    enum class Match { Any, Equals, Contains, HexPrefix, Regex };
    enum class Reply { Echo, Text, Hex, None, Template };

    Match match = Match::Any;
    QString pattern; // text, hex pairs or a regular expression, after match
    Reply reply = Reply::Echo;
    QString data; // text, hex pairs or a template (see ByteTemplate), after reply
    int delayMs = 0;
    // Shorter datagrams are not matched.
    int needLength = 0;

    friend bool operator==(const ReplyRule &, const ReplyRule &) = default;
};

// The rules of the automatic replies and their limits, as the rules file
// holds them. The first rule that matches answers.
struct ReplyRules
{
    static constexpr int LongestDelayMs = 60000;
    static constexpr int MostPerSecond = 100000;
    static constexpr int MostRules = 1000;
    // A pattern's or a reply's bytes in the text encoding (see ReplyMatcher),
    // and so its characters.
    static constexpr int LongestText = 65507;
    static constexpr int LongestRegex = 1000;
    static constexpr qint64 LargestFile = 1 << 20;

    int perSenderPerSecond = 100;
    bool answerBroadcastMulticast = false;
    bool answerPortZero = false;
    QList<ReplyRule> rules;

    // Every datagram echoed.
    static ReplyRules echo();

    friend bool operator==(const ReplyRules &, const ReplyRules &) = default;
};

// The rules a rules file's text holds, of version 1 or 2 (templates and
// "need_length"). Throws std::invalid_argument, naming what is wrong, for
// anything but the documented form: unknown keys, values of the wrong kind or
// out of range, hex that is not whole pairs, a malformed template, a regular
// expression that does not compile or is too long, nesting deeper than the
// form's.
ReplyRules replyRulesFromJson(const QByteArray &json);
// The rules file's text for rules: version 1 unless a rule needs version 2.
QByteArray replyRulesJson(const ReplyRules &rules);

// Reads and writes rules files; throws std::runtime_error naming the file and
// the cause (std::invalid_argument for what replyRulesFromJson refuses). A
// read waits for a FIFO's writer until stopFd is readable, then throws
// ReadStopped (see readFileToEnd).
ReplyRules readReplyRulesFile(const QString &path, int stopFd = -1);
// What refused, as the refusal of the rules in the file at path.
std::invalid_argument refusalInFile(const QString &path, const std::exception &refused);
void writeReplyRulesFile(const QString &path, const ReplyRules &rules);
