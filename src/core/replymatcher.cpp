// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/replymatcher.h"

#include "core/hexcodec.h"
#include "core/payloadencoder.h"

#include <stdexcept>

namespace {

// what names the text ("pattern", "data"); one longer than a datagram can
// carry would never match or never go.
QByteArray encodedText(const QString &text, const PayloadEncoder &encoder, qsizetype rule,
                       const char *what)
{
    // Rules are indexed from 0 but reported from 1, so index 0 reads "rule 1: ".
    const std::string where = QStringLiteral("rule %1: ").arg(rule + 1).toStdString();
    QByteArray bytes;
    try {
        // The send box's rule, without its fields.
        bytes = sendPayload(text, PayloadForm::Text, encoder.encoding());
    } catch (const std::exception &error) {
        throw std::invalid_argument(where + error.what());
    }
    // Measured after encoding, because the byte count depends on the encoding and each line break
    // has become CR LF, two bytes.
    if (bytes.size() > ReplyRules::LongestText)
        throw std::invalid_argument(where + what
                                    + QStringLiteral(" is %1 bytes in the text encoding, more "
                                                     "than a datagram carries (%2)")
                                          .arg(bytes.size())
                                          .arg(ReplyRules::LongestText)
                                          .toStdString());
    return bytes;
}

// Parses the template once, ahead of any payload, and turns a TemplateError into the same
// std::invalid_argument, with the rule's number, that encodedText throws.
ByteTemplate replyTemplate(const QString &data, const PayloadEncoder &encoder, qsizetype rule)
{
    try {
        return ByteTemplate::parse(data, TemplateUse::Reply, encoder.encoding());
    } catch (const TemplateError &error) {
        throw std::invalid_argument(QStringLiteral("rule %1: data: ").arg(rule + 1).toStdString()
                                    + error.what());
    }
}

} // namespace

// Encodes, parses and compiles each rule up front, so that answer() works on ready bytes and a
// rule that cannot be prepared throws here instead of at the first payload. The order of the rules
// is kept, as answer() depends on it.
ReplyMatcher::ReplyMatcher(const ReplyRules &rules, const PayloadEncoder &encoder)
{
    // What a rules file must hold, whatever the rules came from.
    replyRulesFromJson(replyRulesJson(rules));
    for (qsizetype i = 0; i < rules.rules.size(); ++i) {
        const ReplyRule &rule = rules.rules.at(i);
        Rule ready;
        ready.match = rule.match;
        ready.reply = rule.reply;
        ready.delayMs = rule.delayMs;
        ready.needLength = rule.needLength;
        switch (rule.match) {
        case ReplyRule::Match::Equals:
        case ReplyRule::Match::Contains:
            ready.pattern = encodedText(rule.pattern, encoder, i, "pattern");
            break;
        case ReplyRule::Match::HexPrefix:
            ready.pattern = wholeHexPairs(rule.pattern, HexSeparators::WhiteSpace).value();
            break;
        case ReplyRule::Match::Regex:
            // LIMIT_MATCH caps the backtracking of one match, so a costly pattern ends as no match
            // rather than holding up the caller. PCRE takes this setting only at the very start of
            // a pattern, hence the prefix.
            ready.expression = QRegularExpression(
                QStringLiteral("(*LIMIT_MATCH=%1)").arg(MatchLimit) + rule.pattern);
            break;
        case ReplyRule::Match::Any: break;
        }
        // Echo and None have nothing to prepare: one takes its bytes from the payload, the other
        // sends nothing.
        if (rule.reply == ReplyRule::Reply::Text)
            ready.data = encodedText(rule.data, encoder, i, "data");
        else if (rule.reply == ReplyRule::Reply::Hex)
            ready.data = wholeHexPairs(rule.data, HexSeparators::WhiteSpace).value();
        else if (rule.reply == ReplyRule::Reply::Template)
            ready.replyTemplate = replyTemplate(rule.data, encoder, i);
        m_rules.append(std::move(ready));
    }
}

// The first rule that matches decides alone; later ones are not tried even when it yields no
// answer. A None rule placed ahead of a broader one thus exempts its payloads from a reply.
std::optional<ReplyMatcher::Answer> ReplyMatcher::answer(QByteArrayView payload)
{
    for (Rule &rule : m_rules) {
        if (!matches(rule, payload))
            continue;
        switch (rule.reply) {
        // The payload is only a view, so its bytes are copied for an answer that may be sent after
        // the delay.
        case ReplyRule::Reply::Echo: return Answer{payload.toByteArray(), rule.delayMs};
        case ReplyRule::Reply::Text:
        case ReplyRule::Reply::Hex: return Answer{rule.data, rule.delayMs};
        case ReplyRule::Reply::None: return std::nullopt;
        case ReplyRule::Reply::Template: return templateAnswer(rule, payload);
        }
    }
    return std::nullopt;
}

std::optional<ReplyMatcher::Answer> ReplyMatcher::templateAnswer(Rule &rule, QByteArrayView payload)
{
    TemplateContext context;
    context.request = payload;
    // Each rule counts its own matches from its stored value, and the count moves on even if the
    // expansion then fails: after a failure at 4, the next match gets 5.
    context.sequence = rule.sequence++;
    try {
        return Answer{rule.replyTemplate->expand(context), rule.delayMs};
    } catch (const TemplateError &) {
        return std::nullopt;
    }
}

// The length condition comes first and holds for every kind of match, Any included.
bool ReplyMatcher::matches(const Rule &rule, QByteArrayView payload) const
{
    if (payload.size() < rule.needLength)
        return false;
    switch (rule.match) {
    case ReplyRule::Match::Any: return true;
    case ReplyRule::Match::Equals: return payload == rule.pattern;
    case ReplyRule::Match::Contains: return payload.contains(rule.pattern);
    case ReplyRule::Match::HexPrefix: return payload.startsWith(rule.pattern);
    case ReplyRule::Match::Regex:
        // The expression sees the payload as UTF-8 whatever the text encoding, with invalid bytes
        // as U+FFFD, and only its first LongestSubject bytes, so a match beyond them is not found.
        return rule.expression
            .match(QString::fromUtf8(payload.first(std::min(payload.size(), LongestSubject))))
            .hasMatch();
    }
    return false;
}

// Builds a matcher only for its constructor's checks and drops it at once; returning without an
// exception means the rules can be used in this encoding. The lambdas may hold encoding by
// reference because the encoder ends with this call.
void checkReplyRules(const ReplyRules &rules, const TextEncoding &encoding)
{
    PayloadEncoder encoder;
    encoder.setRule([&encoding](const QString &text, PayloadForm form) {
        return sendPayload(text, form, encoding);
    });
    encoder.setEncoding([&encoding] { return encoding; });
    ReplyMatcher(rules, encoder);
}
