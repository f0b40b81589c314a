// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/bytetemplate.h"
#include "core/replyrules.h"

#include <QByteArrayView>
#include <QList>
#include <QRegularExpression>

#include <optional>

class PayloadEncoder;
class TextEncoding;

// The reply rules made ready to match: texts as bytes in the chosen encoding,
// hex as bytes, regular expressions compiled under the program's limits.
class ReplyMatcher
{
public:
    // Backtracking steps one regular expression match may take; past them it
    // does not match.
    static constexpr int MatchLimit = 100000;
    // A regular expression sees the decoded text of so many bytes at most.
    static constexpr qsizetype LongestSubject = 8192;

    struct Answer
    {
        QByteArray payload;
        int delayMs = 0;
    };

    // Throws std::invalid_argument, naming the rule, when a text cannot be
    // encoded or a rule does not hold (see replyRulesFromJson).
    ReplyMatcher(const ReplyRules &rules, const PayloadEncoder &encoder);

    // The first matching rule's answer to payload; nothing when no rule
    // matches or the one that does answers with nothing. A template rule's
    // answer counts its {seq} on; one that would be longer than a datagram
    // is nothing.
    std::optional<Answer> answer(QByteArrayView payload);

private:
    struct Rule
    {
        ReplyRule::Match match = ReplyRule::Match::Any;
        QByteArray pattern;
        QRegularExpression expression;
        ReplyRule::Reply reply = ReplyRule::Reply::Echo;
        QByteArray data;
        std::optional<ByteTemplate> replyTemplate;
        std::uint64_t sequence = 0;
        int delayMs = 0;
        int needLength = 0;
    };

    static Rule prepared(const ReplyRule &rule, const PayloadEncoder &encoder);
    bool matches(const Rule &rule, QByteArrayView payload) const;
    static std::optional<Answer> templateAnswer(Rule &rule, QByteArrayView payload);

    QList<Rule> m_rules;
};

// Throws as ReplyMatcher does for rules that cannot be used with texts in
// encoding.
void checkReplyRules(const ReplyRules &rules, const TextEncoding &encoding);
