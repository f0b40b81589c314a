// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/textencoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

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

// Where decoding writes, and where the bytes it could not read are noted.
struct DecodeTarget
{
    DecodedText *decoded = nullptr;
    UChar *bufferStart = nullptr; // text's data, which moves as it grows
};

// Notes the bytes in place of a character and writes nothing for them.
void noteInvalidBytes(const void *context, UConverterToUnicodeArgs *args, const char *codeUnits,
                      int32_t length, UConverterCallbackReason reason, UErrorCode *error)
{
    if (reason > UCNV_IRREGULAR)
        return;
    const auto *target = static_cast<const DecodeTarget *>(context);
    target->decoded->invalid.append(
        {qsizetype(args->target - target->bufferStart), QByteArray(codeUnits, length)});
    *error = U_ZERO_ERROR;
}

UChar *utf16(QString &text)
{
    return reinterpret_cast<UChar *>(text.data());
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
    DecodedText decoded;
    if (bytes.isEmpty())
        return decoded;
    const Converter converter = converterFor(m_name);
    DecodeTarget target{&decoded, nullptr};
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter.get(), noteInvalidBytes, &target, nullptr, nullptr, &error);

    const char *source = bytes.constData();
    const char *sourceEnd = source + bytes.size();
    qsizetype written = 0;
    decoded.text.resize(bytes.size() + 16);
    for (;;) {
        target.bufferStart = utf16(decoded.text);
        UChar *out = target.bufferStart + written;
        error = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &out, target.bufferStart + decoded.text.size(), &source,
                       sourceEnd, nullptr, true, &error);
        written = out - target.bufferStart;
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
        decoded.text.resize(decoded.text.size() * 2);
    }
    decoded.text.truncate(written);
    if (U_FAILURE(error))
        throw std::runtime_error(std::string("cannot decode: ") + u_errorName(error));
    return decoded;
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
