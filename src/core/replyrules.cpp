// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/replyrules.h"

#include "core/bytetemplate.h"
#include "core/hexcodec.h"
#include "core/quotedtext.h"
#include "core/readtoend.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

// Turns the text of a rules file into checked ReplyRules and back, and reads and writes that text
// on disk. Parsing goes from checks on the raw bytes (size, nesting) to the JSON parser, then the
// top-level values, then rule by rule, where pattern and data are tried against the code that
// knows their form. What does not fit ends in refuse(), whose exception leaves the caller with no
// half-read rules; trouble with the file itself is a std::runtime_error instead. Reader and writer
// share the name tables and needsTemplateVersion().
const QString FormatName = QStringLiteral("tamseludp-reply-rules");
constexpr int FirstVersion = 1;
// Templates and "need_length".
constexpr int TemplateVersion = 2;
// The form's objects and arrays: the whole, the list of rules, each rule.
constexpr int DeepestNesting = 3;

// Serves both directions: named() when reading, nameOf() when writing. A Match without an entry
// would be written as an empty string, which the reader refuses.
const std::pair<ReplyRule::Match, QString> MatchNames[] = {
    {ReplyRule::Match::Any, QStringLiteral("any")},
    {ReplyRule::Match::Equals, QStringLiteral("equals")},
    {ReplyRule::Match::Contains, QStringLiteral("contains")},
    {ReplyRule::Match::HexPrefix, QStringLiteral("hex-prefix")},
    {ReplyRule::Match::Regex, QStringLiteral("regex")},
};
// A new reply that carries data also belongs in the lists in ruleFrom and ruleObject, or its data
// is neither required nor written, and in checkData.
const std::pair<ReplyRule::Reply, QString> ReplyNames[] = {
    {ReplyRule::Reply::Echo, QStringLiteral("echo")},
    {ReplyRule::Reply::Text, QStringLiteral("text")},
    {ReplyRule::Reply::Hex, QStringLiteral("hex")},
    {ReplyRule::Reply::None, QStringLiteral("none")},
    {ReplyRule::Reply::Template, QStringLiteral("template")},
};

// Being noreturn, it lets callers go on as if their test had held: checkData dereferences its
// optional after it, and named() ends on it without a value.
[[noreturn]] void refuse(const QString &what)
{
    throw std::invalid_argument(what.toStdString());
}

// Deeper nesting is refused before the parser sees it.
int deepestNesting(const QByteArray &json)
{
    // Counts brackets outside strings only: {"rules":[{}]} gives 3, {"a":"[[["} gives 1.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        // A backslash shields just the next character, so \" does not end the string but the quote
        // in \\" does.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

// Without this a misspelt optional key would pass for an absent one, and its default would apply
// unnoticed.
void refuseUnknownKeys(const QJsonObject &object, const QStringList &known, const QString &where)
{
    for (const QString &key : object.keys())
        if (!known.contains(key))
            refuse(QStringLiteral("%1: unknown key \"%2\"").arg(where, key));
}

QString stringAt(const QJsonObject &object, const QString &key, const QString &where)
{
    // A missing key yields an undefined value, which is no string either, so required keys need no
    // test of their own. Callers for whom the key is optional ask contains() first.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        refuse(QStringLiteral("%1: \"%2\" must be a string").arg(where, key));
    return value.toString();
}

bool boolAt(const QJsonObject &object, const QString &key, bool absent, const QString &where)
{
    // Only a missing key gives the value of absent; an explicit null is there and is refused.
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return absent;
    if (!value.isBool())
        refuse(QStringLiteral("%1: \"%2\" must be true or false").arg(where, key));
    return value.toBool();
}

int integerAt(const QJsonObject &object, const QString &key, int absent, int lowest, int highest,
              const QString &where)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return absent;
    const double number = value.toDouble(-1);
    // The range is tested on the double, before the conversion, because converting a double that
    // int cannot hold is undefined. 1.5 fails the floor test, while 1e3 passes as 1000.
    if (!value.isDouble() || number != std::floor(number) || number < lowest || number > highest)
        refuse(QStringLiteral("%1: \"%2\" must be a whole number from %3 to %4")
                   .arg(where, key)
                   .arg(lowest)
                   .arg(highest));
    return int(number);
}

template <typename Value, std::size_t N>
Value named(const std::pair<Value, QString> (&names)[N], const QString &name, const QString &what)
{
    // The comparison is exact, so "Any" is refused where "any" is known.
    for (const auto &[value, each] : names)
        if (each == name)
            return value;
    refuse(QStringLiteral("%1: unknown \"%2\"").arg(what, name));
}

template <typename Value, std::size_t N>
QString nameOf(const std::pair<Value, QString> (&names)[N], Value value)
{
    for (const auto &[each, name] : names)
        if (each == value)
            return name;
    return {};
}

void checkPattern(const ReplyRule &rule, const QString &where)
{
    switch (rule.match) {
    // A pattern given with "any" has only been required to be a string; ruleObject leaves it out
    // again.
    case ReplyRule::Match::Any: return;
    case ReplyRule::Match::Equals:
    case ReplyRule::Match::Contains:
        // Counts UTF-16 units, as the text encoding is not known here. The length in bytes can be
        // judged only where an encoder is at hand.
        if (rule.pattern.size() > ReplyRules::LongestText)
            refuse(where + QStringLiteral(": pattern too long"));
        return;
    case ReplyRule::Match::HexPrefix:
        // Three characters a byte leave room for two digits and a separator: "AB CD EF" is 8
        // characters for 3 bytes. The length comes first so that an overlong pattern is not
        // decoded at all.
        if (rule.pattern.size() > ReplyRules::LongestText * 3
            || !wholeHexPairs(rule.pattern, HexSeparators::WhiteSpace))
            refuse(where + QStringLiteral(": pattern is not whole hex pairs"));
        return;
    case ReplyRule::Match::Regex: {
        if (rule.pattern.size() > ReplyRules::LongestRegex)
            refuse(where
                   + QStringLiteral(": regular expression longer than %1 characters")
                         .arg(ReplyRules::LongestRegex));
        // The program sets the limits a match runs under.
        if (rule.pattern.contains(QStringLiteral("(*")))
            refuse(where + QStringLiteral(": regular expression sets its own limits"));
        // Compiled just to learn whether it is valid, and after the length test so that the work
        // stays bounded. The rule keeps the text, not this object.
        const QRegularExpression expression(rule.pattern);
        if (!expression.isValid())
            refuse(where + QStringLiteral(": regular expression: ") + expression.errorString());
        return;
    }
    }
}

void checkData(const ReplyRule &rule, const QString &where)
{
    if (rule.reply == ReplyRule::Reply::Text && rule.data.size() > ReplyRules::LongestText)
        refuse(where + QStringLiteral(": data too long"));
    if (rule.reply == ReplyRule::Reply::Hex) {
        // Overlong data is not decoded and shares the refusal for malformed hex.
        const std::optional<QByteArray> bytes = rule.data.size() > ReplyRules::LongestText * 3
            ? std::nullopt
            : wholeHexPairs(rule.data, HexSeparators::WhiteSpace);
        if (!bytes)
            refuse(where + QStringLiteral(": data is not whole hex pairs"));
        // Needed besides the limit on characters, since pairs may stand without separators: 196520
        // digits are within 3 * 65507 characters but make 98260 bytes.
        if (bytes->size() > ReplyRules::LongestText)
            refuse(where + QStringLiteral(": data too long"));
    }
    if (rule.reply == ReplyRule::Reply::Template) {
        try {
            // The parsed template is dropped; what counts is whether parse throws. The handler
            // turns a TemplateError into the std::invalid_argument that callers of
            // replyRulesFromJson expect, with the rule named.
            ByteTemplate::parse(rule.data, TemplateUse::Reply);
        } catch (const TemplateError &error) {
            refuse(where + QStringLiteral(": data: ") + QString::fromUtf8(error.what()));
        }
    }
}

bool needsTemplateVersion(const ReplyRule &rule)
{
    // Asked by the reader to refuse and by the writer to choose the version, so that the two
    // cannot disagree about what a version 1 file may hold.
    return rule.reply == ReplyRule::Reply::Template || rule.needLength > 0;
}

ReplyRule ruleFrom(const QJsonValue &value, qsizetype index, int version)
{
    // Rules are counted from one in messages: index 0 is "rule 1".
    const QString where = QStringLiteral("rule %1").arg(index + 1);
    if (!value.isObject())
        refuse(where + QStringLiteral(": not an object"));
    const QJsonObject object = value.toObject();
    refuseUnknownKeys(object,
                      {QStringLiteral("match"), QStringLiteral("pattern"), QStringLiteral("reply"),
                       QStringLiteral("data"), QStringLiteral("delay_ms"),
                       QStringLiteral("need_length")},
                      where);
    ReplyRule rule;
    rule.match = named(MatchNames, stringAt(object, QStringLiteral("match"), where),
                       where + QStringLiteral(": match"));
    // Required for a match that uses it. With "any" it may be missing, but if given it must still
    // be a string.
    if (rule.match != ReplyRule::Match::Any || object.contains(QStringLiteral("pattern")))
        rule.pattern = stringAt(object, QStringLiteral("pattern"), where);
    rule.reply = named(ReplyNames, stringAt(object, QStringLiteral("reply"), where),
                       where + QStringLiteral(": reply"));
    const bool takesData = rule.reply == ReplyRule::Reply::Text
        || rule.reply == ReplyRule::Reply::Hex || rule.reply == ReplyRule::Reply::Template;
    if (takesData || object.contains(QStringLiteral("data")))
        rule.data = stringAt(object, QStringLiteral("data"), where);
    rule.delayMs =
        integerAt(object, QStringLiteral("delay_ms"), 0, 0, ReplyRules::LongestDelayMs, where);
    rule.needLength =
        integerAt(object, QStringLiteral("need_length"), 0, 0, ReplyRules::LongestText, where);
    // Looks at the values, not the keys, so "need_length": 0 passes in a version 1 file. It comes
    // before the checks of pattern and data, so a template in such a file is answered with the
    // version it needs rather than with its own mistakes.
    if (version < TemplateVersion && needsTemplateVersion(rule))
        refuse(where
               + QStringLiteral(": templates and \"need_length\" need \"version\": %1")
                     .arg(TemplateVersion));
    checkPattern(rule, where);
    checkData(rule, where);
    return rule;
}

QJsonObject ruleObject(const ReplyRule &rule)
{
    QJsonObject object{{QStringLiteral("match"), nameOf(MatchNames, rule.match)},
                       {QStringLiteral("reply"), nameOf(ReplyNames, rule.reply)},
                       {QStringLiteral("delay_ms"), rule.delayMs}};
    if (rule.match != ReplyRule::Match::Any)
        object.insert(QStringLiteral("pattern"), rule.pattern);
    // The same replies as takesData in ruleFrom: one missing here would give a file the reader
    // refuses for want of "data".
    if (rule.reply == ReplyRule::Reply::Text || rule.reply == ReplyRule::Reply::Hex
        || rule.reply == ReplyRule::Reply::Template)
        object.insert(QStringLiteral("data"), rule.data);
    // Left out at zero, which is what the reader assumes for a missing key; version 1 files thus
    // never carry it.
    if (rule.needLength > 0)
        object.insert(QStringLiteral("need_length"), rule.needLength);
    return object;
}

std::runtime_error fileFailure(const QString &path, const QString &cause)
{
    return std::runtime_error((quotedText(path) + QStringLiteral(": ") + cause).toStdString());
}

} // namespace

ReplyRules ReplyRules::echo()
{
    ReplyRules rules;
    // A default rule matches anything and echoes it without delay. The rate limit and the two
    // switches keep their defaults too.
    rules.rules.append(ReplyRule{});
    return rules;
}

ReplyRules replyRulesFromJson(const QByteArray &json)
{
    // Exactly LargestFile bytes still pass. The size is tested first because the nesting scan
    // below walks the whole text.
    if (json.size() > ReplyRules::LargestFile)
        refuse(QStringLiteral("larger than %1 bytes").arg(ReplyRules::LargestFile));
    if (deepestNesting(json) > DeepestNesting)
        refuse(QStringLiteral("nested deeper than the rules' form"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        refuse(
            QStringLiteral("not JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    if (!document.isObject())
        refuse(QStringLiteral("not a JSON object"));
    const QJsonObject top = document.object();
    const QString where = QStringLiteral("rules file");
    refuseUnknownKeys(top,
                      {QStringLiteral("format"), QStringLiteral("version"),
                       QStringLiteral("per_sender_per_second"),
                       QStringLiteral("answer_broadcast_multicast"),
                       QStringLiteral("answer_port_zero"), QStringLiteral("rules")},
                      where);
    // A missing "format" compares unequal as well, so it needs no separate test.
    if (top.value(QStringLiteral("format")) != FormatName)
        refuse(QStringLiteral("\"format\" must be \"%1\"").arg(FormatName));
    const QJsonValue version = top.value(QStringLiteral("version"));
    // A missing version is refused here, so the version handed to ruleFrom is 1 or 2.
    if (version != FirstVersion && version != TemplateVersion)
        refuse(
            QStringLiteral("\"version\" must be %1 or %2").arg(FirstVersion).arg(TemplateVersion));

    ReplyRules rules;
    // The default comes from the fresh ReplyRules, which keeps it in one place. Zero is refused,
    // so the file cannot turn the replies off this way.
    rules.perSenderPerSecond =
        integerAt(top, QStringLiteral("per_sender_per_second"), rules.perSenderPerSecond, 1,
                  ReplyRules::MostPerSecond, where);
    rules.answerBroadcastMulticast =
        boolAt(top, QStringLiteral("answer_broadcast_multicast"), false, where);
    rules.answerPortZero = boolAt(top, QStringLiteral("answer_port_zero"), false, where);
    const QJsonValue list = top.value(QStringLiteral("rules"));
    if (!list.isArray())
        refuse(QStringLiteral("\"rules\" must be a list"));
    const QJsonArray array = list.toArray();
    if (array.size() > ReplyRules::MostRules)
        refuse(QStringLiteral("more than %1 rules").arg(ReplyRules::MostRules));
    // The order of the file is kept, since the first matching rule answers.
    for (qsizetype i = 0; i < array.size(); ++i)
        rules.rules.append(ruleFrom(array.at(i), i, version.toInt()));
    return rules;
}

QByteArray replyRulesJson(const ReplyRules &rules)
{
    QJsonArray list;
    int version = FirstVersion;
    for (const ReplyRule &rule : rules.rules) {
        list.append(ruleObject(rule));
        // One such rule raises the version for the whole file, and later rules never lower it.
        if (needsTemplateVersion(rule))
            version = TemplateVersion;
    }
    const QJsonObject top{
        {QStringLiteral("format"), FormatName},
        {QStringLiteral("version"), version},
        {QStringLiteral("per_sender_per_second"), rules.perSenderPerSecond},
        {QStringLiteral("answer_broadcast_multicast"), rules.answerBroadcastMulticast},
        {QStringLiteral("answer_port_zero"), rules.answerPortZero},
        {QStringLiteral("rules"), list},
    };
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

ReplyRules readReplyRulesFile(const QString &path, int stopFd)
{
    // The extra byte makes an oversized file show: it yields LargestFile + 1 bytes, which
    // replyRulesFromJson refuses, instead of being cut to a size that passes.
    const ReadToEnd read = readFileToEnd(path, ReplyRules::LargestFile + 1, stopFd);
    // Tested before the bytes are used, as a stopped read may have brought only part of the file.
    if (read.stopped)
        throw ReadStopped();
    if (read.error != 0)
        throw fileFailure(path, QString::fromLocal8Bit(std::strerror(read.error)));
    try {
        return replyRulesFromJson(read.bytes);
    } catch (const std::invalid_argument &refused) {
        // Stays a std::invalid_argument, so callers can still tell refused contents from a file
        // that could not be read.
        throw refusalInFile(path, refused);
    }
}

std::invalid_argument refusalInFile(const QString &path, const std::exception &refused)
{
    return std::invalid_argument((quotedText(path) + QStringLiteral(": ")).toStdString()
                                 + refused.what());
}

void writeReplyRulesFile(const QString &path, const ReplyRules &rules)
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure leaves the
    // earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw fileFailure(path, file.errorString());
    // The result is not looked at here because QSaveFile remembers a failed write and commit()
    // then returns false.
    file.write(replyRulesJson(rules));
    if (!file.commit())
        throw fileFailure(path, file.errorString());
}
