// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/bytetemplate.h"

#include "core/payloadtext.h"
#include "core/quotedtext.h"
#include "core/unencodabletext.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>

namespace {

using Part = TemplatePart;

// Seconds from 1900, NTP's epoch, to 1970.
constexpr std::uint64_t NtpToUnixSeconds = 2208988800u;
// "2026-12-17T10:00:00.123Z"
constexpr int TimeTextLength = 24;
// The largest offset a range may name.
constexpr int LargestOffset = 65535;

// Being [[noreturn]], this may end a function that must return a value: widthFrom and timeFormFrom
// close with it and need no return after it.
[[noreturn]] void refuse(qsizetype at, const QString &reason)
{
    throw TemplateError(at, reason);
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Puts back the braces that the caller cut off, so that a message shows the field as it was typed.
QString fieldText(QStringView inner)
{
    return u'{' + inner.toString() + u'}';
}

// An end left out comes back as nullopt, not 0, because its meaning depends on the side: the first
// byte for a start, the end of the bytes for an end.
std::optional<int> offsetFrom(QStringView text, QStringView inner, qsizetype at)
{
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt accepts a leading plus, so that is refused separately.
    if (!ok || text.startsWith(u'+') || std::abs(value) > LargestOffset)
        refuse(at,
               QStringLiteral("%1: \"%2\" is no offset from -%3 to %3")
                   .arg(fieldText(inner), text.toString())
                   .arg(LargestOffset));
    return value;
}

// Either side of the dots may be empty. "2..-1" has its dots at 1: from is read from "2" and to
// from "-1". "4.." leaves to unset.
void readRange(Part &part, QStringView range, QStringView inner, qsizetype at)
{
    const qsizetype dots = range.indexOf(u"..");
    if (dots < 0)
        refuse(
            at,
            QStringLiteral("%1: \"%2\" is no range A..B").arg(fieldText(inner), range.toString()));
    part.from = offsetFrom(range.first(dots), inner, at);
    part.to = offsetFrom(range.sliced(dots + 2), inner, at);
}

// anyWidth is true only for {rand}, whose count may be anything an expansion can hold; the integer
// fields take the four fixed widths.
int widthFrom(QStringView text, QStringView inner, qsizetype at, bool anyWidth)
{
    bool ok = false;
    const int width = text.toInt(&ok);
    if (anyWidth && ok && !text.startsWith(u'+') && width >= 1
        && width <= ByteTemplate::LargestExpansion)
        return width;
    // The text is compared, not the number, so "04" or "+4" is refused although toInt reads both
    // as 4.
    if (!anyWidth && (text == u"1" || text == u"2" || text == u"4" || text == u"8"))
        return width;
    refuse(at,
           anyWidth ? QStringLiteral("%1: the count must be from 1 to %2")
                          .arg(fieldText(inner))
                          .arg(ByteTemplate::LargestExpansion)
                    : QStringLiteral("%1: the width must be 1, 2, 4 or 8").arg(fieldText(inner)));
}

// Leaves part as it was when order is neither word, so each caller decides whether that is an
// error.
bool readByteOrder(Part &part, QStringView order)
{
    if (order != u"le" && order != u"be")
        return false;
    part.littleEndian = order == u"le";
    return true;
}

Part::TimeForm timeFormFrom(QStringView form, QStringView inner, qsizetype at)
{
    if (form == u"ntp")
        return Part::TimeForm::Ntp;
    if (form == u"unix")
        return Part::TimeForm::Unix;
    if (form == u"unix-ms")
        return Part::TimeForm::UnixMs;
    if (form == u"text")
        return Part::TimeForm::Text;
    refuse(at,
           QStringLiteral("%1: the time's form must be ntp, unix, unix-ms or text")
               .arg(fieldText(inner)));
}

// These widths must equal what appendTime writes. It does not read part.width, but PartList adds
// the width up to place checksums and to hold the size limit.
int timeWidth(Part::TimeForm form)
{
    switch (form) {
    case Part::TimeForm::Ntp:
    case Part::TimeForm::UnixMs: return 8;
    case Part::TimeForm::Unix: return 4;
    case Part::TimeForm::Text: return TimeTextLength;
    }
    return 0;
}

void readChecksumArguments(Part &part, const QList<QStringView> &arguments, QStringView inner,
                           qsizetype at)
{
    // The checksum's own byte order is set first, so that it stands unless an le or be below
    // replaces it.
    part.littleEndian = checksumLittleEndian(part.checksum);
    qsizetype next = 1;
    // Both arguments are optional and the dots tell a range from a byte order. next moves only
    // past what was understood, so anything left over is refused: in {crc32:le:0..4} the order is
    // taken first and the range remains.
    if (next < arguments.size() && arguments[next].contains(u".."))
        readRange(part, arguments[next++], inner, at);
    if (next < arguments.size() && readByteOrder(part, arguments[next]))
        ++next;
    if (next < arguments.size())
        refuse(at,
               QStringLiteral("%1: a checksum takes a range A..B and then le or be")
                   .arg(fieldText(inner)));
}

// The first argument is the field's name, hence the minus one. This has to run before a caller
// indexes arguments[1].
void checkArgumentCount(const QList<QStringView> &arguments, qsizetype least, qsizetype most,
                        QStringView inner, qsizetype at)
{
    if (arguments.size() - 1 < least || arguments.size() - 1 > most)
        refuse(at, QStringLiteral("%1: wrong number of values").arg(fieldText(inner)));
}

// The field between braces; at is the place of its "{".
Part fieldFrom(QStringView inner, qsizetype at, TemplateUse use)
{
    // split keeps empty pieces, so first() is valid even for {}, which gives one empty name.
    // {req:} gives an empty second argument, which readRange refuses for want of dots.
    const QList<QStringView> arguments = inner.split(u':');
    const QStringView name = arguments.first();
    Part part;
    if ((name == u"req" || name == u"len") && use != TemplateUse::Reply)
        refuse(at, QStringLiteral("{%1} exists only in replies").arg(name.toString()));
    if (name == u"req") {
        // width stays 0 here, as the request's size is known only at expansion; PartList therefore
        // counts the field as no bytes.
        part.kind = Part::Kind::Request;
        checkArgumentCount(arguments, 0, 1, inner, at);
        if (arguments.size() == 2)
            readRange(part, arguments[1], inner, at);
    } else if (name == u"len") {
        part.kind = Part::Kind::Length;
        checkArgumentCount(arguments, 1, 2, inner, at);
        part.width = widthFrom(arguments[1], inner, at, false);
        if (arguments.size() == 3 && !readByteOrder(part, arguments[2]))
            refuse(at, QStringLiteral("%1: the byte order must be le or be").arg(fieldText(inner)));
    } else if (name == u"seq") {
        part.kind = Part::Kind::Sequence;
        checkArgumentCount(arguments, 1, 1, inner, at);
        part.width = widthFrom(arguments[1], inner, at, false);
    } else if (name == u"time") {
        part.kind = Part::Kind::Time;
        checkArgumentCount(arguments, 1, 1, inner, at);
        part.time = timeFormFrom(arguments[1], inner, at);
        part.width = timeWidth(part.time);
    } else if (name == u"rand") {
        part.kind = Part::Kind::Random;
        checkArgumentCount(arguments, 1, 1, inner, at);
        part.width = widthFrom(arguments[1], inner, at, true);
    } else if (const std::optional<Checksum> checksum = checksumNamed(name)) {
        // Checksum names are looked up after the fixed field names, so a checksum sharing one of
        // those names would never be reached.
        part.kind = Part::Kind::Checksum;
        part.checksum = *checksum;
        part.width = checksumWidth(*checksum);
        readChecksumArguments(part, arguments, inner, at);
    } else if (name.isEmpty()) {
        refuse(at, QStringLiteral("empty field %1").arg(fieldText(inner)));
    } else {
        refuse(at, QStringLiteral("unknown field %1").arg(fieldText(inner)));
    }
    return part;
}

Part literal(const QByteArray &bytes)
{
    Part part;
    part.bytes = bytes;
    return part;
}

// The parts as they are read, with the fewest bytes they can expand to.
class PartList
{
public:
    // Neighbouring literals are joined into one part, so a long run of hex pairs does not become a
    // part for each byte.
    void addBytes(const QByteArray &bytes, qsizetype at)
    {
        if (!m_parts.isEmpty() && m_parts.last().kind == Part::Kind::Bytes)
            m_parts.last().bytes += bytes;
        else
            m_parts.append(literal(bytes));
        grow(bytes.size(), at);
    }

    void addField(const Part &part, qsizetype at)
    {
        // The range is checked before grow adds the checksum's own width: until then m_shortest is
        // the place where the checksum will stand.
        if (part.kind == Part::Kind::Checksum)
            checkChecksumRange(part, at);
        m_parts.append(part);
        grow(part.width, at);
    }

    QList<Part> parts() const { return m_parts; }

private:
    void grow(qsizetype bytes, qsizetype at)
    {
        // Counts the least an expansion can give, so a template refused here could not fit with
        // any request. One that passes may still grow too large, which expand checks.
        m_shortest += bytes;
        if (m_shortest > ByteTemplate::LargestExpansion)
            refuse(at, QStringLiteral("more than %1 bytes").arg(ByteTemplate::LargestExpansion));
    }

    // A range is refused unless it lies before the checksum however short
    // the request copied before it is.
    void checkChecksumRange(const Part &part, qsizetype at) const
    {
        const qsizetype place = m_shortest;
        // Turns an offset into a place counted from the first byte, without cutting it. After 10
        // literal bytes, {crc32:2..-4} has place 10, so it runs from 2 to 10 - 4 = 6.
        const auto absolute = [place](std::optional<int> offset, qsizetype absent) {
            return !offset ? absent : *offset < 0 ? place + *offset : qsizetype(*offset);
        };
        const qsizetype begin = absolute(part.from, 0);
        const qsizetype end = absolute(part.to, place);
        if (begin < 0 || end < 0)
            refuse(at, QStringLiteral("the checksum's range starts before the first byte"));
        if (begin > place || end > place)
            refuse(at, QStringLiteral("the checksum's range reaches past the checksum"));
        if (begin > end)
            refuse(at, QStringLiteral("the checksum's range ends before it starts"));
    }

    QList<Part> m_parts;
    qsizetype m_shortest = 0;
};

// The end of the field opened at at.
qsizetype fieldEnd(QStringView text, qsizetype at)
{
    // The first closing brace ends the field, so fields cannot nest or hold a brace.
    const qsizetype close = text.indexOf(u'}', at);
    if (close < 0)
        refuse(at, QStringLiteral("a field opened with { is not closed"));
    return close;
}

// The quoted text opened at at, added; gives the place after it.
qsizetype readQuoted(QStringView text, qsizetype at, const TextEncoding &encoding, PartList &parts)
{
    QString unquoted;
    qsizetype i = at + 1;
    for (;; ++i) {
        if (i >= text.size())
            refuse(at, QStringLiteral("a text opened with \" is not closed"));
        if (text[i] == u'"')
            break;
        if (text[i] == u'\\') {
            // The bound is tested before the next character is read, so a backslash at the very
            // end is refused and not read past.
            if (i + 1 >= text.size() || (text[i + 1] != u'"' && text[i + 1] != u'\\'))
                refuse(i, QStringLiteral("\\ escapes only \" and \\ in a text"));
            // Steps over the backslash, so the character after it is added as it is and an escaped
            // quote does not end the text.
            ++i;
        }
        unquoted += text[i];
    }
    // The text is gathered in UTF-16 units and encoded only when whole; encoding unit by unit
    // would split surrogate pairs.
    const EncodedText encoded = encoding.encode(unquoted);
    if (!encoded.unencodable.isEmpty())
        refuse(at, QStringLiteral("the text cannot be written in %1").arg(encoding.name()));
    parts.addBytes(encoded.bytes, at);
    return i + 1;
}

void checkLength(QStringView text)
{
    // The place given is the index of the first character too many, as indexes start at 0.
    if (text.size() > ByteTemplate::LongestText)
        refuse(ByteTemplate::LongestText,
               QStringLiteral("longer than %1 characters").arg(ByteTemplate::LongestText));
}

// Writes the lowest width bytes of value and drops the rest, so a sequence of 256 in one byte
// comes out as 00. For 0x1234 in two bytes the shifts are 8 then 0 (12 34), or 0 then 8 (34 12)
// when little-endian.
void appendInteger(QByteArray &out, std::uint64_t value, int width, bool littleEndian)
{
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (littleEndian ? i : width - 1 - i);
        // Shifting a 64-bit value by 64 or more is undefined, so bytes beyond the eighth are
        // written as 0.
        out.append(char(shift < 64 ? (value >> shift) & 0xFF : 0));
    }
}

void appendTime(QByteArray &out, Part::TimeForm form, std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(now.time_since_epoch());
    const auto seconds = std::uint64_t(duration_cast<std::chrono::seconds>(sinceEpoch).count());
    // The part of a second left over, from 0 to 999999 for times from 1970 on.
    const auto micros = std::uint64_t(sinceEpoch.count()) % 1000000;
    switch (form) {
    case Part::TimeForm::Ntp:
        // Only the low 32 bits are kept, so the seconds wrap to 0 in 2036, where NTP's next era
        // begins.
        appendInteger(out, seconds + NtpToUnixSeconds, 4, false);
        // The fraction counts in units of 1/2^32 second: 500000 microseconds give 0x80000000. The
        // shift cannot overflow, as micros needs at most 20 bits.
        appendInteger(out, (micros << 32) / 1000000, 4, false);
        return;
    case Part::TimeForm::Unix: appendInteger(out, seconds, 4, false); return;
    case Part::TimeForm::UnixMs:
        appendInteger(out, std::uint64_t(duration_cast<milliseconds>(sinceEpoch).count()), 8,
                      false);
        return;
    case Part::TimeForm::Text:
        // The quotes in the format make T and Z plain letters; Z is true because the time is built
        // as UTC. A four-digit year gives the 24 characters that timeWidth promises.
        out +=
            QDateTime::fromMSecsSinceEpoch(duration_cast<milliseconds>(sinceEpoch).count(), Qt::UTC)
                .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"))
                .toLatin1();
        return;
    }
}

// The stretch from..to of bytes, each end negative from the end (from end),
// left out as the start (end), cut to what there is.
QByteArrayView rangeOf(QByteArrayView bytes, std::optional<int> from, std::optional<int> to,
                       qsizetype end)
{
    // Places outside the bytes are cut to them, not refused. With 5 bytes, -8..3 starts at -3, cut
    // to 0, and gives the first three; 8.. starts at 5 and ends at 5, so it gives nothing.
    const auto absolute = [&](std::optional<int> offset, qsizetype absent) {
        const qsizetype place = !offset ? absent : *offset < 0 ? end + *offset : *offset;
        return std::clamp<qsizetype>(place, 0, end);
    };
    const qsizetype begin = absolute(from, 0);
    const qsizetype stop = absolute(to, end);
    // A start at or past the stop gives an empty view, so sliced never gets a negative length.
    return begin < stop ? bytes.sliced(begin, stop - begin) : QByteArrayView();
}

// Appends one part to what the parts before it have written; a checksum reads that output back, so
// parts must be expanded in order.
void appendPart(QByteArray &out, const Part &part, const TemplateContext &context)
{
    switch (part.kind) {
    case Part::Kind::Bytes: out += part.bytes; return;
    case Part::Kind::Request:
        out += rangeOf(context.request, part.from, part.to, context.request.size());
        return;
    case Part::Kind::Length:
        // This is the length of the whole request, whatever range a {req} in the same template
        // copies.
        appendInteger(out, std::uint64_t(context.request.size()), part.width, part.littleEndian);
        return;
    case Part::Kind::Sequence: appendInteger(out, context.sequence, part.width, false); return;
    case Part::Kind::Time: appendTime(out, part.time, context.now); return;
    case Part::Kind::Random: {
        // A seeded generator in the context makes the bytes repeatable.
        QRandomGenerator *random = context.random ? context.random : QRandomGenerator::global();
        for (int i = 0; i < part.width; ++i)
            out.append(char(random->bounded(256)));
        return;
    }
    case Part::Kind::Checksum: {
        // An end left out means the checksum's own place, so later parts are not covered while an
        // earlier checksum is. covered points into out and is dead once out grows: the sum is
        // computed as an argument, before appendInteger adds a byte.
        const QByteArrayView covered = rangeOf(out, part.from, part.to, out.size());
        appendInteger(out, checksumOf(part.checksum, covered), part.width, part.littleEndian);
        return;
    }
    }
}

} // namespace

ByteTemplate ByteTemplate::parse(QStringView text, TemplateUse use, const TextEncoding &encoding)
{
    checkLength(text);
    PartList parts;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (text.sliced(i).startsWith(u"{{")) {
            // The doubled brace is tested before the single one, which would otherwise take it as
            // the start of a field.
            parts.addBytes(QByteArrayLiteral("{"), i);
            i += 2;
        } else if (c == u'{') {
            const qsizetype close = fieldEnd(text, i);
            parts.addField(fieldFrom(text.sliced(i + 1, close - i - 1), i, use), i);
            i = close + 1;
        } else if (c == u'"') {
            i = readQuoted(text, i, encoding, parts);
        } else if (isHexDigit(c)) {
            // A third digit in a row is refused, so "abcd" must be written "ab cd" and an odd
            // digit cannot shift the pairs after it.
            if (i + 1 >= text.size() || !isHexDigit(text[i + 1])
                || (i + 2 < text.size() && isHexDigit(text[i + 2])))
                refuse(i, QStringLiteral("hex must be pairs of two digits apart"));
            parts.addBytes(QByteArray::fromHex(text.sliced(i, 2).toLatin1()), i);
            i += 2;
        } else {
            refuse(i,
                   QStringLiteral("%1 is no hex pair, \"text\" or {field}")
                       .arg(quotedText(QString(c))));
        }
    }
    ByteTemplate parsed;
    parsed.m_parts = parts.parts();
    return parsed;
}

ByteTemplate ByteTemplate::parseText(QStringView text, TemplateUse use,
                                     const TextEncoding &encoding)
{
    checkLength(text);
    PartList parts;
    qsizetype literalStart = 0;
    // Adds the text from literalStart up to end. It throws for text the encoding cannot write,
    // with places moved to fit the whole template.
    const auto addLiteral = [&](qsizetype end) {
        const QString literal = text.sliced(literalStart, end - literalStart).toString();
        try {
            parts.addBytes(sendPayload(literal, PayloadForm::Text, encoding), literalStart);
        } catch (const UnencodableText &unencodable) {
            QList<TextSpan> spans = unencodable.spans();
            // The places count from the start of this literal. A fault at 2 in a literal starting
            // at 10 is reported at 12, matching the whole text passed on.
            for (TextSpan &span : spans)
                span.start += literalStart;
            throw UnencodableText(encoding.name(), text.toString(), spans);
        }
    };
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'{') {
            ++i;
            continue;
        }
        addLiteral(i);
        if (text.sliced(i).startsWith(u"{{")) {
            // The second brace becomes the first character of the next literal, and i skips it so
            // that it is not read as a field. "a{{b" adds "a", then "{b" from place 2.
            literalStart = i + 1;
            i += 2;
            continue;
        }
        const qsizetype close = fieldEnd(text, i);
        parts.addField(fieldFrom(text.sliced(i + 1, close - i - 1), i, use), i);
        // Both move past the closing brace, so the next literal starts right after the field.
        i = literalStart = close + 1;
    }
    // Adds what follows the last field, or the whole text when it has none.
    addLiteral(text.size());
    ByteTemplate parsed;
    parsed.m_parts = parts.parts();
    return parsed;
}

QByteArray ByteTemplate::expand(const TemplateContext &context) const
{
    QByteArray out;
    for (const TemplatePart &part : m_parts) {
        appendPart(out, part, context);
        // Parsing counted copied requests as empty, so the real size is known only here. Testing
        // after each part stops the growth early; the place is 0 because parts do not keep theirs.
        if (out.size() > LargestExpansion)
            refuse(0, QStringLiteral("the bytes would be more than %1").arg(LargestExpansion));
    }
    return out;
}
