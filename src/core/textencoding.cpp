// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/textencoding.h"

#include "core/bytebybytedecoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

struct ConverterClose
{
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// An empty name would open the system's default converter.
Converter openConverter(const QString &name)
{
    if (name.isEmpty() || name.contains(u','))
        return {};
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open(name.toLatin1().constData(), &error));
    if (U_FAILURE(error))
        return {};
    // Only a character's own mapping counts, never a look-alike.
    ucnv_setFallback(converter.get(), false);
    return converter;
}

Converter converterFor(const QString &name)
{
    Converter converter = openConverter(name);
    if (!converter)
        throw std::runtime_error("no converter for " + name.toStdString());
    return converter;
}

// Whether every byte the converter takes either makes a character or is
// reported invalid: true of the encodings without states.
bool takesNoByteSilently(UConverter *converter)
{
    switch (ucnv_getType(converter)) {
    case UCNV_SBCS:
    case UCNV_DBCS:
    case UCNV_MBCS:
    case UCNV_LATIN_1:
    case UCNV_UTF8:
    case UCNV_UTF16_BigEndian:
    case UCNV_UTF16_LittleEndian:
    case UCNV_UTF32_BigEndian:
    case UCNV_UTF32_LittleEndian:
    case UCNV_US_ASCII:
    case UCNV_CESU8: return true;
    default: return false;
    }
}

// Reads all bytes at once; offsets, where given, receives for each unit of
// the text where the bytes that made it begin.
DecodedText readAtOnce(UConverter *converter, const QByteArray &bytes, QList<int32_t> *offsets)
{
    DecodedText decoded;
    InvalidBytesNote note{&decoded, nullptr, 0};
    UErrorCode error = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    ucnv_setToUCallBack(converter, noteInvalidBytes, &note, nullptr, nullptr, &error);
    decoded.text.resize(bytes.size() + 16);
    const char *source = bytes.constData();
    qsizetype written = 0;
    for (;;) {
        if (offsets)
            offsets->resize(decoded.text.size());
        auto *start = reinterpret_cast<UChar *>(decoded.text.data());
        note.targetStart = start;
        UChar *out = start + written;
        const auto sourceStart = int32_t(source - bytes.constData());
        error = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &out, start + decoded.text.size(), &source,
                       bytes.constData() + bytes.size(),
                       offsets ? offsets->data() + written : nullptr, true, &error);
        // Offsets count from where this call's bytes began.
        for (qsizetype unit = written; offsets && unit < out - start; ++unit)
            (*offsets)[unit] = std::max((*offsets)[unit], 0) + sourceStart;
        written = out - start;
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
        decoded.text.resize(decoded.text.size() * 2);
    }
    decoded.text.truncate(written);
    if (U_FAILURE(error))
        throw std::runtime_error(std::string("cannot decode: ") + u_errorName(error));
    return decoded;
}

// Without states, each invalid run lies just before the bytes of the
// character written after it, or at the end; where, is read again only when
// there are invalid bytes.
DecodedText decodeAtOnce(UConverter *converter, const QByteArray &bytes)
{
    DecodedText decoded = readAtOnce(converter, bytes, nullptr);
    if (decoded.unshown.isEmpty())
        return decoded;
    QList<int32_t> offsets;
    decoded = readAtOnce(converter, bytes, &offsets);
    qsizetype end = bytes.size();
    for (qsizetype run = decoded.unshown.size() - 1; run >= 0; --run) {
        DecodedText::Unshown &invalid = decoded.unshown[run];
        if (run + 1 == decoded.unshown.size() || decoded.unshown[run + 1].at != invalid.at)
            end = invalid.at < decoded.text.size() ? offsets[invalid.at] : bytes.size();
        invalid.from = end - invalid.bytes.size();
        end = invalid.from;
    }
    return decoded;
}

} // namespace

std::optional<TextEncoding> TextEncoding::named(const QString &name)
{
    if (!openConverter(name))
        return std::nullopt;
    return TextEncoding(name);
}

DecodedText TextEncoding::decode(const QByteArray &bytes) const
{
    if (bytes.isEmpty())
        return {};
    const Converter converter = converterFor(m_name);
    if (takesNoByteSilently(converter.get()))
        return decodeAtOnce(converter.get(), bytes);
    return ByteByByteDecoding(converter.get(), bytes).run();
}

// Reading stops at each character that cannot be carried; its place is
// noted and reading goes on after it.
EncodedText TextEncoding::encode(const QString &text) const
{
    EncodedText encoded;
    if (text.isEmpty())
        return encoded;
    const Converter converter = converterFor(m_name);
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &error);

    const auto *start = reinterpret_cast<const UChar *>(text.utf16());
    const UChar *source = start;
    const UChar *sourceEnd = start + text.size();
    qsizetype written = 0;
    encoded.bytes.resize(
        UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(converter.get())));
    for (;;) {
        char *begin = encoded.bytes.data();
        char *out = begin + written;
        error = U_ZERO_ERROR;
        ucnv_fromUnicode(converter.get(), &out, begin + encoded.bytes.size(), &source, sourceEnd,
                         nullptr, true, &error);
        written = out - begin;
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            encoded.bytes.resize(encoded.bytes.size() * 2);
            continue;
        }
        if (U_SUCCESS(error))
            break;
        UChar invalid[8];
        int8_t length = std::size(invalid);
        UErrorCode invalidError = U_ZERO_ERROR;
        ucnv_getInvalidUChars(converter.get(), invalid, &length, &invalidError);
        if (U_FAILURE(invalidError) || length <= 0)
            throw std::runtime_error(std::string("cannot encode: ") + u_errorName(error));
        encoded.unencodable.append({qsizetype(source - start) - length, length});
        ucnv_resetFromUnicode(converter.get());
    }
    encoded.bytes.truncate(written);
    if (!encoded.unencodable.isEmpty())
        encoded.bytes.clear();
    return encoded;
}
