// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/destination.h"
#include "core/sendfields.h"
#include "core/textencoding.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// A payload kept under a name (常用数据): text by the send box's rule, or hex
// pairs; sent to its own destination where it has one.
struct SavedPayload
{
    enum class Kind { Text, Hex };

    QString name;
    Kind kind = Kind::Text;
    QString data;
    bool fields = false;
    std::optional<Destination> to;

    friend bool operator==(const SavedPayload &, const SavedPayload &) = default;
};

// Saved payloads sent in order: after each step its delay, and the whole
// played repeat times (0: until stopped).
struct PayloadSequence
{
    struct Step
    {
        QString payload;
        int delayMs = 0;

        friend bool operator==(const Step &, const Step &) = default;
    };

    QString name;
    QList<Step> steps;
    int repeat = 1;

    friend bool operator==(const PayloadSequence &, const PayloadSequence &) = default;
};

// The payloads file's content; every name is one payload's or one
// sequence's, never both.
struct SavedPayloads
{
    static constexpr qint64 LargestFile = 1 << 20;
    static constexpr int MostPayloads = 1000;
    static constexpr int MostSequences = 1000;
    static constexpr int MostSteps = 1000;
    static constexpr int LongestName = 200;
    static constexpr int LongestText = 65507;
    static constexpr int LongestDelayMs = 3600000;
    static constexpr int MostRepeats = 1000000;

    QList<SavedPayload> payloads;
    QList<PayloadSequence> sequences;

    const SavedPayload *payload(const QString &name) const;
    const PayloadSequence *sequence(const QString &name) const;

    friend bool operator==(const SavedPayloads &, const SavedPayloads &) = default;
};

// The payloads a payloads file's text holds. Throws std::invalid_argument
// naming the place at fault for anything but the documented form: unknown
// keys, values of the wrong kind or out of range, hex that is not whole
// pairs, a name given twice, a step naming no payload, a file that a newer
// version wrote (NewerVersion) or that is too large.
SavedPayloads savedPayloadsFromJson(const QByteArray &json);
// The payloads file's text: keys in the file's documented order.
QByteArray savedPayloadsJson(const SavedPayloads &payloads);

// Thrown for a file that a newer version of the program wrote.
class NewerPayloadsFile : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Reads a payloads file; throws naming the file and the cause. A file that
// does not exist holds no payloads.
SavedPayloads readSavedPayloadsFile(const QString &path);
// Writes a payloads file whole or not at all (a temporary file renamed over
// the old one); throws naming the file and the cause.
void writeSavedPayloadsFile(const QString &path, const SavedPayloads &payloads);
// Where the payloads are kept unless --payloads names a file: beside the
// window's settings, in the user's configuration folder.
QString defaultSavedPayloadsPath();

// "HOST:PORT" (an IPv6 address in brackets) as a destination; none when it
// is not one.
std::optional<Destination> destinationOfText(const QString &text);

// The bytes that one send of payload sends: its text by the send box's rule
// in encoding, or its hex pairs; with fields, filled as the send box's are
// (see expandSendText), counting {seq} in fields (a counter of its own when
// none is given). Throws for text the encoding cannot carry and for a
// malformed field.
QByteArray savedPayloadBytes(const SavedPayload &payload, const TextEncoding &encoding,
                             SendFields *fields = nullptr);
