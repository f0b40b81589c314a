// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/hexcodec.h"

#include "net/hexdigit.h"

#include <array>
#include <utility>

namespace {

constexpr signed char NotHex = -1;

// Value of each byte read as a hex digit, NotHex for every other byte.
constexpr std::array<signed char, 256> makeHexValues()
{
    std::array<signed char, 256> values{};
    for (char32_t c = 0; c < values.size(); ++c) {
        const int value = net::hexDigitValue(c);
        values[c] = value < 0 ? NotHex : static_cast<signed char>(value);
    }
    return values;
}

constexpr std::array<signed char, 256> HexValues = makeHexValues();

constexpr char UpperDigits[] = "0123456789ABCDEF";

// Cut the buffer to the bytes made. A result that fills less than a quarter of
// it (cut short early, or a text mostly of spaces) gives back the memory it
// does not need, at the price of one copy of what is kept. A fuller result
// keeps the buffer as it is: copying it every time costs a quarter of the speed.
QByteArray finished(QByteArray &buffer, qsizetype count)
{
    buffer.truncate(count);
    if (count < buffer.capacity() / 4)
        buffer.squeeze();
    return std::move(buffer);
}

bool separates(QChar c, HexSeparators separators)
{
    switch (separators) {
    case HexSeparators::Spaces: return c == u' ';
    case HexSeparators::AsciiWhiteSpace: return c == u' ' || (c >= u'\t' && c <= u'\r');
    case HexSeparators::WhiteSpace: return c.isSpace();
    }
    return false;
}

} // namespace

// One pass over the text. Spaces are skipped where they stand; every other
// byte joins the pair being built. Reading the non-space bytes two by two from
// the start is the same as removing the spaces first, and a lone byte left at
// the end is paired with a "0", which makes it the high half of the last byte.
// The first pair that is not two hex digits ends the result.
QByteArray HexToStr(const QByteArray &hexText)
{
    const qsizetype size = hexText.size();
    if (size == 0)
        return {};

    // At most one byte per two characters, plus one for a lone last digit.
    QByteArray result(size / 2 + 1, Qt::Uninitialized);
    char *out = result.data();
    qsizetype count = 0;

    const char *in = hexText.constData();
    int high = 0;
    bool haveHigh = false;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == ' ')
            continue;
        const int value = HexValues[c];
        if (value == NotHex) {
            // This pair is unreadable, whatever its other half: stop here.
            return finished(result, count);
        }
        if (haveHigh) {
            out[count++] = static_cast<char>((high << 4) | value);
            haveHigh = false;
        } else {
            high = value;
            haveHigh = true;
        }
    }
    if (haveHigh) // An odd count: the lone last digit is paired with a "0".
        out[count++] = static_cast<char>(high << 4);
    return finished(result, count);
}

QByteArray StrToHex(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    if (size == 0)
        return {};

    QByteArray text(size * 3, Qt::Uninitialized);
    char *out = text.data();
    const char *in = bytes.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(in[i]);
        *out++ = UpperDigits[b >> 4];
        *out++ = UpperDigits[b & 0x0F];
        *out++ = ' ';
    }
    return text;
}

std::optional<QByteArray> wholeHexPairs(QStringView text, HexSeparators separators)
{
    QByteArray bytes;
    int high = -1;
    for (const QChar c : text) {
        if (high < 0 && separates(c, separators))
            continue;
        const int digit = net::hexDigitValue(c.unicode());
        if (digit < 0)
            return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            bytes.append(char(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0)
        return std::nullopt;
    return bytes;
}
