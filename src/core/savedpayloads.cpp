// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/savedpayloads.h"

#include "core/hexcodec.h"
#include "core/payloadtext.h"
#include "core/quotedtext.h"
#include "core/readtoend.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// Reads, checks and writes the JSON file of named payloads and sequences, and turns one payload
// into the bytes to send. Reading goes from the file's bytes through the format and version check
// to a Place for each JSON object, which refuses unknown keys and bad values with their position
// in the message. Payloads are parsed before sequences, because each step is looked up among them.
// A refusal ends the whole read by an exception, so no partly filled result comes back. Writing
// puts the JSON together by hand.
const QString FormatName = QStringLiteral("tamseludp-payloads");
constexpr int Version = 1;

namespace key {
const QString format = QStringLiteral("format");
const QString version = QStringLiteral("version");
const QString payloads = QStringLiteral("payloads");
const QString sequences = QStringLiteral("sequences");
const QString name = QStringLiteral("name");
const QString kind = QStringLiteral("kind");
const QString data = QStringLiteral("data");
const QString fields = QStringLiteral("fields");
const QString to = QStringLiteral("to");
const QString steps = QStringLiteral("steps");
const QString payload = QStringLiteral("payload");
const QString delayMs = QStringLiteral("delay_ms");
const QString repeat = QStringLiteral("repeat");
} // namespace key

// One object of the file, and how a refusal names it.
class Place
{
public:
    // m_where is set in the initialiser list because refuse needs it already in this body. A key
    // outside known is refused, so a misspelt optional key is reported instead of silently taking
    // its default.
    Place(const QJsonValue &value, const QString &where, const QStringList &known)
        : m_where(where)
    {
        if (!value.isObject())
            refuse(QStringLiteral("not an object"));
        m_object = value.toObject();
        for (const QString &each : m_object.keys())
            if (!known.contains(each))
                refuse(QStringLiteral("unknown key \"%1\"").arg(each));
    }

    // Being noreturn, it lets a function such as kindOf end in a refusal without a return value
    // after it.
    [[noreturn]] void refuse(const QString &what) const
    {
        throw std::invalid_argument((m_where + QStringLiteral(": ") + what).toStdString());
    }

    bool has(const QString &key) const { return m_object.contains(key); }
    QJsonValue at(const QString &key) const { return m_object.value(key); }

    // A missing key yields an undefined value, which is not a string, so a key read through here
    // is required. The length counts UTF-16 units, not bytes.
    QString text(const QString &key, int longest) const
    {
        const QJsonValue value = at(key);
        if (!value.isString())
            refuse(QStringLiteral("\"%1\" must be a string").arg(key));
        if (value.toString().size() > longest)
            refuse(QStringLiteral("\"%1\" longer than %2 characters").arg(key).arg(longest));
        return value.toString();
    }

    // Trimming serves only the test for blankness; the name is returned with its outer spaces, and
    // lookups later compare it exactly.
    QString name() const
    {
        const QString given = text(key::name, SavedPayloads::LongestName);
        if (given.trimmed().isEmpty())
            refuse(QStringLiteral("\"name\" is empty"));
        return given;
    }

    // Only an absent key means false; an explicit null is refused as not being a boolean.
    bool flag(const QString &key) const
    {
        const QJsonValue value = at(key);
        if (value.isUndefined())
            return false;
        if (!value.isBool())
            refuse(QStringLiteral("\"%1\" must be true or false").arg(key));
        return value.toBool();
    }

    int number(const QString &key, int absent, int highest) const
    {
        const QJsonValue value = at(key);
        if (value.isUndefined())
            return absent;
        // The -1 stands in for a value that is not a number and fails the range test as well. JSON
        // has one number type, so 3e3 passes as 3000 while 1.5 is refused; checking the range
        // first keeps the cast to int from overflowing.
        const double given = value.toDouble(-1);
        if (!value.isDouble() || given != std::floor(given) || given < 0 || given > highest)
            refuse(
                QStringLiteral("\"%1\" must be a whole number from 0 to %2").arg(key).arg(highest));
        return int(given);
    }

    // An absent key gives an empty list, so a caller that requires the key has to ask has() first,
    // as sequenceFrom does for "steps".
    QJsonArray list(const QString &key, int most) const
    {
        const QJsonValue value = at(key);
        if (value.isUndefined())
            return {};
        if (!value.isArray())
            refuse(QStringLiteral("\"%1\" must be a list").arg(key));
        if (value.toArray().size() > most)
            refuse(QStringLiteral("\"%1\" holds more than %2").arg(key).arg(most));
        return value.toArray();
    }

private:
    QString m_where;
    QJsonObject m_object;
};

// Runs before value has been checked: toObject() of anything but an object is empty, so the name
// is then simply left out. Positions count from 1, so index 0 reads "payload 1".
QString placeName(const QString &what, qsizetype index, const QJsonValue &value)
{
    QString where = QStringLiteral("%1 %2").arg(what).arg(index + 1);
    const QJsonValue name = value.toObject().value(key::name);
    if (name.isString())
        where += QStringLiteral(" (") + quotedText(name.toString()) + u')';
    return where;
}

SavedPayload::Kind kindOf(const Place &place)
{
    const QString kind = place.text(key::kind, SavedPayloads::LongestName);
    if (kind == QStringLiteral("text"))
        return SavedPayload::Kind::Text;
    if (kind == QStringLiteral("hex"))
        return SavedPayload::Kind::Hex;
    place.refuse(QStringLiteral("\"kind\" must be \"text\" or \"hex\""));
}

// Hex with fields cannot be judged here, since its bytes exist only once the fields are filled;
// savedPayloadBytes does that at each send. Plain hex is decoded once to test its pairs and its
// size, and the bytes are then dropped, as the payload keeps the text.
void checkData(const Place &place, const SavedPayload &payload)
{
    if (payload.kind == SavedPayload::Kind::Text || payload.fields)
        return;
    const std::optional<QByteArray> bytes = wholeHexPairs(payload.data, HexSeparators::WhiteSpace);
    if (!bytes)
        place.refuse(QStringLiteral("\"data\" is not whole hex pairs"));
    if (bytes->size() > SavedPayloads::LongestText)
        place.refuse(QStringLiteral("\"data\" is more than one datagram (%1 bytes)")
                         .arg(SavedPayloads::LongestText));
}

// An absent key and null both mean no destination of its own; payloadLine writes null for that
// case. A string that does not parse is refused and not treated as none.
std::optional<Destination> destinationAt(const Place &place)
{
    const QJsonValue value = place.at(key::to);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const std::optional<Destination> to =
        value.isString() ? destinationOfText(value.toString()) : std::nullopt;
    if (!to)
        place.refuse(QStringLiteral("\"to\" must be \"HOST:PORT\" or null"));
    return to;
}

SavedPayload payloadFrom(const QJsonValue &value, qsizetype index)
{
    const Place place(value, placeName(QStringLiteral("payload"), index, value),
                      {key::name, key::kind, key::data, key::fields, key::to});
    SavedPayload payload;
    payload.name = place.name();
    payload.kind = kindOf(place);
    // Three characters a byte leave room for hex pairs with a separator each: 65507 bytes may take
    // 196521 characters. The exact limit in bytes for plain hex follows in checkData, which needs
    // kind, data and fields set before it.
    payload.data = place.text(key::data, SavedPayloads::LongestText * 3);
    payload.fields = place.flag(key::fields);
    payload.to = destinationAt(place);
    checkData(place, payload);
    return payload;
}

PayloadSequence::Step stepFrom(const QJsonValue &value, const QString &where)
{
    const Place place(value, where, {key::payload, key::delayMs});
    return {place.text(key::payload, SavedPayloads::LongestName),
            place.number(key::delayMs, 0, SavedPayloads::LongestDelayMs)};
}

// known must already hold all payloads of the file, or a step naming a later one would be refused.
// Only payloads are searched, so a step cannot name a sequence and sequences cannot nest. An empty
// list of steps is accepted, but the key must be there.
PayloadSequence sequenceFrom(const QJsonValue &value, qsizetype index, const SavedPayloads &known)
{
    const QString where = placeName(QStringLiteral("sequence"), index, value);
    const Place place(value, where, {key::name, key::steps, key::repeat});
    PayloadSequence sequence;
    sequence.name = place.name();
    if (!place.has(key::steps))
        place.refuse(QStringLiteral("no \"steps\""));
    const QJsonArray steps = place.list(key::steps, SavedPayloads::MostSteps);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString stepPlace = where + QStringLiteral(", step %1").arg(i + 1);
        sequence.steps.append(stepFrom(steps.at(i), stepPlace));
        if (!known.payload(sequence.steps.constLast().payload))
            throw std::invalid_argument((stepPlace + QStringLiteral(": no payload named ")
                                         + quotedText(sequence.steps.constLast().payload))
                                            .toStdString());
    }
    // An absent repeat plays once; 0 is within the range and keeps its own meaning of playing
    // until stopped.
    sequence.repeat = place.number(key::repeat, 1, SavedPayloads::MostRepeats);
    return sequence;
}

// The caller passes one set for payloads and sequences alike, which is what keeps a name from
// standing for both. The name is added only after the test, so its first use passes.
void refuseNameGivenTwice(QSet<QString> &names, const QString &name, const QString &where)
{
    if (names.contains(name))
        throw std::invalid_argument(
            (where + QStringLiteral(": the name ") + quotedText(name) + QStringLiteral(" is taken"))
                .toStdString());
    names.insert(name);
}

// Before the keys are checked: a newer version may have added some.
void checkFormatAndVersion(const QJsonObject &top)
{
    const auto refuse = [](const QString &what) {
        throw std::invalid_argument(("payloads file: " + what).toStdString());
    };
    if (top.value(key::format) != FormatName)
        refuse(QStringLiteral("\"format\" must be \"%1\"").arg(FormatName));
    const QJsonValue version = top.value(key::version);
    const double number = version.toDouble(0);
    // Only a whole number above Version counts as newer: 2 throws NewerPayloadsFile, while 1.5,
    // "2" as a string or a missing version falls through to the plain refusal below.
    if (version.isDouble() && number > Version && number == std::floor(number))
        throw NewerPayloadsFile(
            QStringLiteral("version %1 of the payloads file, written by a newer "
                           "version of TamselUDP; this one reads version %2")
                .arg(qint64(number))
                .arg(Version)
                .toStdString());
    if (version != Version)
        refuse(QStringLiteral("\"version\" must be %1").arg(Version));
}

// A JSON string literal for text, as QJsonDocument escapes it.
QByteArray jsonString(const QString &text)
{
    // A document's top level has to be an array or object, so the text is wrapped in a list and
    // the two brackets are cut off again: a"b becomes ["a\"b"] and then "a\"b".
    const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

// Written by hand because QJsonObject would sort the keys. Name, data and destination go through
// jsonString for escaping; the other values are fixed words that need none. Keys and kinds must
// match what payloadFrom accepts, or a written file could not be read back.
QByteArray payloadLine(const SavedPayload &payload)
{
    const char *kind = payload.kind == SavedPayload::Kind::Hex ? "hex" : "text";
    return "{\"name\": " + jsonString(payload.name) + ", \"kind\": \"" + kind
        + "\", \"data\": " + jsonString(payload.data)
        + ", \"fields\": " + (payload.fields ? "true" : "false") + ", \"to\": "
        + (payload.to ? jsonString(destinationText(*payload.to)) : QByteArray("null")) + '}';
}

QByteArray sequenceLine(const PayloadSequence &sequence)
{
    QByteArrayList steps;
    for (const PayloadSequence::Step &step : sequence.steps)
        steps << "{\"payload\": " + jsonString(step.payload)
                + ", \"delay_ms\": " + QByteArray::number(step.delayMs) + '}';
    return "{\"name\": " + jsonString(sequence.name) + ", \"steps\": [" + steps.join(", ")
        + "], \"repeat\": " + QByteArray::number(sequence.repeat) + '}';
}

// A list written one element a line, indented under its key.
QByteArray listLines(const QByteArrayList &elements)
{
    if (elements.isEmpty())
        return "[]";
    return "[\n    " + elements.join(",\n    ") + "\n  ]";
}

std::runtime_error fileFailure(const QString &path, const QString &cause)
{
    return std::runtime_error((quotedText(path) + QStringLiteral(": ") + cause).toStdString());
}

} // namespace

// Searches in list order for an exact, case-sensitive match. The pointer leads into the payloads
// list, so it must not be used after that list has changed or gone; nullptr means no such name.
const SavedPayload *SavedPayloads::payload(const QString &name) const
{
    for (const SavedPayload &each : payloads)
        if (each.name == name)
            return &each;
    return nullptr;
}

const PayloadSequence *SavedPayloads::sequence(const QString &name) const
{
    for (const PayloadSequence &each : sequences)
        if (each.name == name)
            return &each;
    return nullptr;
}

SavedPayloads savedPayloadsFromJson(const QByteArray &json)
{
    // The size is checked before parsing, so an oversized text costs no JSON work.
    if (json.size() > SavedPayloads::LargestFile)
        throw std::invalid_argument(
            QStringLiteral("larger than %1 bytes").arg(SavedPayloads::LargestFile).toStdString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw std::invalid_argument(QStringLiteral("not JSON at offset %1: %2")
                                        .arg(error.offset)
                                        .arg(error.errorString())
                                        .toStdString());
    if (!document.isObject())
        throw std::invalid_argument("not a JSON object");
    checkFormatAndVersion(document.object());
    const Place top(document.object(), QStringLiteral("payloads file"),
                    {key::format, key::version, key::payloads, key::sequences});

    SavedPayloads saved;
    // Shared by both loops below, so a sequence cannot take a payload's name.
    QSet<QString> names;
    const QJsonArray payloads = top.list(key::payloads, SavedPayloads::MostPayloads);
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        saved.payloads.append(payloadFrom(payloads.at(i), i));
        refuseNameGivenTwice(names, saved.payloads.constLast().name,
                             placeName(QStringLiteral("payload"), i, payloads.at(i)));
    }
    const QJsonArray sequences = top.list(key::sequences, SavedPayloads::MostSequences);
    for (qsizetype i = 0; i < sequences.size(); ++i) {
        saved.sequences.append(sequenceFrom(sequences.at(i), i, saved));
        refuseNameGivenTwice(names, saved.sequences.constLast().name,
                             placeName(QStringLiteral("sequence"), i, sequences.at(i)));
    }
    return saved;
}

// Does not check what it writes: a blank name or broken hex goes out as it is. A caller that needs
// the text to be readable again passes it through savedPayloadsFromJson, as SavedSends::replace
// does.
QByteArray savedPayloadsJson(const SavedPayloads &payloads)
{
    QByteArrayList payloadLines;
    for (const SavedPayload &payload : payloads.payloads)
        payloadLines << payloadLine(payload);
    QByteArrayList sequenceLines;
    for (const PayloadSequence &sequence : payloads.sequences)
        sequenceLines << sequenceLine(sequence);
    return "{\n  \"format\": " + jsonString(FormatName) + ",\n  \"version\": "
        + QByteArray::number(Version) + ",\n  \"payloads\": " + listLines(payloadLines)
        + ",\n  \"sequences\": " + listLines(sequenceLines) + "\n}\n";
}

SavedPayloads readSavedPayloadsFile(const QString &path)
{
    // Asks for one byte more than the limit, so that a file that is too large shows as such:
    // 1048577 bytes read exceed 1048576 and are refused, instead of being cut off and parsed.
    const ReadToEnd read = readFileToEnd(path, SavedPayloads::LargestFile + 1, -1);
    // Only a file that does not exist counts as empty. Other errors, such as denied access, throw,
    // so that they are not mistaken for an empty set and overwritten later.
    if (read.error == ENOENT)
        return {};
    if (read.error != 0)
        throw fileFailure(path, QString::fromLocal8Bit(std::strerror(read.error)));
    // The derived type has to be caught first; the handler for std::invalid_argument would match
    // it too and rethrow it as the base, and callers could no longer tell a newer file from a
    // broken one.
    try {
        return savedPayloadsFromJson(read.bytes);
    } catch (const NewerPayloadsFile &refused) {
        throw NewerPayloadsFile(
            (quotedText(path) + QStringLiteral(": ") + QString::fromUtf8(refused.what()))
                .toStdString());
    } catch (const std::invalid_argument &refused) {
        throw std::invalid_argument(
            (quotedText(path) + QStringLiteral(": ") + QString::fromUtf8(refused.what()))
                .toStdString());
    }
}

void writeSavedPayloadsFile(const QString &path, const SavedPayloads &payloads)
{
    // The result is not tested, because a folder that could not be made lets open fail below, with
    // a cause to report.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw fileFailure(path, file.errorString());
    file.write(savedPayloadsJson(payloads));
    // QSaveFile remembers a failed write and then refuses to commit, so this one test covers the
    // write above as well. Until commit succeeds, the old file stays in place.
    if (!file.commit())
        throw fileFailure(path, file.errorString());
}

QString defaultSavedPayloadsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/TamselUDP/payloads.json");
}

std::optional<Destination> destinationOfText(const QString &text)
{
    // The last colon splits off the port, so an IPv6 address keeps its own: "[::1]:5000" gives
    // host "::1" and port 5000.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0)
        return std::nullopt;
    QString host = text.left(colon);
    if (host.size() > 2 && host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    const QString port = text.mid(colon + 1);
    bool ok = false;
    const uint number = port.toUInt(&ok);
    // toUInt alone would accept forms such as "+80", hence the test of each digit; the length
    // limit refuses padded ports such as "000080". Port 0 passes.
    if (host.trimmed().isEmpty() || !ok || number > 65535 || port.size() > 5
        || !std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return Destination{host, std::int32_t(number)};
}

// With fields, {seq} counts on in the caller's SendFields, which therefore has to outlive the
// single send; without one, a local counter starts afresh on each call. Hex is checked again
// because a payload built in memory need not have gone through checkData.
QByteArray savedPayloadBytes(const SavedPayload &payload, const TextEncoding &encoding,
                             SendFields *fields)
{
    if (payload.fields) {
        SendFields once;
        const PayloadForm form =
            payload.kind == SavedPayload::Kind::Text ? PayloadForm::Text : PayloadForm::Hex;
        return expandSendText(payload.data, form, encoding, fields ? fields : &once);
    }
    if (payload.kind == SavedPayload::Kind::Text)
        return sendPayload(payload.data, PayloadForm::Text, encoding);
    const std::optional<QByteArray> bytes = wholeHexPairs(payload.data, HexSeparators::WhiteSpace);
    if (!bytes)
        throw std::invalid_argument(
            (quotedText(payload.name) + QStringLiteral(": not whole hex pairs")).toStdString());
    return *bytes;
}
