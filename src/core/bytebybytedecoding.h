// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/textencoding.h"

#include <unicode/ucnv.h>

// Where a converter's invalid bytes are noted: the text they lie in, and
// where the converter is writing its next piece of it.
struct InvalidBytesNote
{
    DecodedText *decoded = nullptr;
    const UChar *targetStart = nullptr; // where the text at textBase is written
    qsizetype textBase = 0;
};

// A converter's callback that notes invalid bytes (context: an
// InvalidBytesNote) where they lie, and writes nothing for them.
void noteInvalidBytes(const void *context, UConverterToUnicodeArgs *args, const char *codeUnits,
                      int32_t length, UConverterCallbackReason reason, UErrorCode *error);

// Reads bytes one at a time, so that the bytes a converter takes without
// making a character of them (an escape sequence, a shift, a byte-order
// mark) are known: after each byte, what it took is the bytes read less
// those it still holds. Slower than reading all at once; needed only where
// the converter has states.
class ByteByByteDecoding
{
public:
    ByteByByteDecoding(UConverter *converter, const QByteArray &bytes);

    DecodedText run() &&;

private:
    void readByte(qsizetype i);
    qsizetype pendingBytes() const;
    void account(qsizetype fedEnd, qsizetype takenEnd, qsizetype textBefore, qsizetype runsBefore);
    qsizetype bytesIn(qsizetype firstRun) const;
    qsizetype placeOf(const QByteArray &invalid, bool textBefore, qsizetype fedEnd,
                      qsizetype &runsBefore);
    void accountText(qsizetype takenEnd, qsizetype &runsBefore);
    void takeBackStateSwitches(qsizetype count, qsizetype &runsBefore);
    void addStateSwitch(qsizetype from, qsizetype end);
    void markByteOrderMark();

    UConverter *m_converter;
    // HZ holds the first byte of a two-byte character without counting it.
    const bool m_leadByteUncounted;
    const QByteArray &m_bytes;
    DecodedText m_decoded;
    InvalidBytesNote m_note;
    qsizetype m_accounted = 0; // the bytes before it are placed
};
