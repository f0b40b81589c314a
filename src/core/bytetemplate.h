// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/checksum.h"
#include "core/templateerror.h"
#include "core/textencoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <optional>

class QRandomGenerator;

// Where a template is used: a reply may copy its request ({req}, {len}), a
// send has none.
enum class TemplateUse { Reply, Send };

// What a template's fields are filled from when it is expanded.
struct TemplateContext
{
    QByteArrayView request;
    // {seq}: the rule's or the payload's count of expansions before this one.
    std::uint64_t sequence = 0;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    // {rand}; the system's generator when none.
    QRandomGenerator *random = nullptr;
};

// One piece of a template: bytes as they are, or a field.
struct TemplatePart
{
    enum class Kind { Bytes, Request, Length, Sequence, Time, Random, Checksum };
    enum class TimeForm { Ntp, Unix, UnixMs, Text };

    Kind kind = Kind::Bytes;
    QByteArray bytes;                   // Bytes
    std::optional<int> from;            // Request, Checksum: the range's start
    std::optional<int> to;              // and its end, exclusive
    int width = 0;                      // Length, Sequence, Random, Checksum: bytes written
    bool littleEndian = false;          // Length, Checksum
    TimeForm time = TimeForm::Ntp;      // Time
    Checksum checksum = Checksum::Sum8; // Checksum
};

// A template of bytes: hex pairs, quoted texts and fields in braces, or a
// text with fields in braces. Both forms share the fields:
//   {req} {req:A..B}       the request, or its bytes from A up to B (either
//                          end negative counts from the end, either may be
//                          left out; a range past the request copies what
//                          there is)
//   {len:N} {len:N:le}     the request's length in N bytes (1, 2, 4, 8)
//   {seq:N}                the sequence counter in N bytes (1, 2, 4, 8)
//   {time:ntp} {time:unix} {time:unix-ms} {time:text}
//   {rand:N}               N random bytes
//   {sum8} {xor8} {crc16-modbus} {crc16-ccitt-false} {crc32}, each optionally
//                          :A..B (a range of the bytes before it, negative
//                          values counting back from the checksum's place)
//                          and :le or :be
// Numbers are big-endian unless said otherwise; CRC-16/MODBUS is written
// little-endian. {{ is a literal brace.
class ByteTemplate
{
public:
    // The longest template text read, in characters.
    static constexpr qsizetype LongestText = 262144;
    // The most bytes an expansion may give: what one UDP datagram carries.
    static constexpr qsizetype LargestExpansion = 65507;

    // Tokens separated by white space: hex pairs, quoted texts "…" (in
    // encoding, with \" and \\ as escapes) and fields. Throws TemplateError
    // naming the place at fault.
    static ByteTemplate parse(QStringView text, TemplateUse use, const TextEncoding &encoding = {});
    // A text in which only the fields are read: the rest is the send box's
    // text (see sendPayload), { as {{. Throws TemplateError, or
    // UnencodableText with its places in text.
    static ByteTemplate parseText(QStringView text, TemplateUse use,
                                  const TextEncoding &encoding = {});

    const QList<TemplatePart> &parts() const { return m_parts; }
    // The bytes with the fields filled from context. Throws TemplateError
    // when they would be more than LargestExpansion.
    QByteArray expand(const TemplateContext &context) const;

private:
    QList<TemplatePart> m_parts;
};
