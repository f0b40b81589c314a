// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/bytebybytedecoding.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

using Unshown = DecodedText::Unshown;

void noteInvalidBytes(const void *context, UConverterToUnicodeArgs *args, const char *codeUnits,
                      int32_t length, UConverterCallbackReason reason, UErrorCode *error)
{
    if (reason > UCNV_IRREGULAR)
        return;
    *error = U_ZERO_ERROR;
    if (length <= 0)
        return;
    const auto *note = static_cast<const InvalidBytesNote *>(context);
    const qsizetype at = note->textBase + (args->target - note->targetStart);
    note->decoded->unshown.append({at, 0, QByteArray(codeUnits, length), Unshown::Kind::Invalid});
}

ByteByByteDecoding::ByteByByteDecoding(UConverter *converter, const QByteArray &bytes)
    : m_converter(converter)
    , m_leadByteUncounted(ucnv_getType(converter) == UCNV_HZ)
    , m_bytes(bytes)
    , m_note{&m_decoded, nullptr, 0}
{
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(m_converter, noteInvalidBytes, &m_note, nullptr, nullptr, &error);
    m_decoded.text.reserve(bytes.size() + 16);
}

DecodedText ByteByByteDecoding::run() &&
{
    for (qsizetype i = 0; i < m_bytes.size(); ++i) {
        const qsizetype runsBefore = m_decoded.unshown.size();
        const qsizetype textBefore = m_decoded.text.size();
        readByte(i);
        account(i + 1, i + 1 - pendingBytes(), textBefore, runsBefore);
    }
    markByteOrderMark();
    return std::move(m_decoded);
}

void ByteByByteDecoding::readByte(qsizetype i)
{
    const char *source = m_bytes.constData() + i;
    const bool last = i + 1 == m_bytes.size();
    UChar step[32];
    for (;;) {
        m_note.targetStart = step;
        m_note.textBase = m_decoded.text.size();
        UChar *out = step;
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(m_converter, &out, std::end(step), &source, source + 1, nullptr, last,
                       &error);
        m_decoded.text.append(reinterpret_cast<const QChar *>(step), out - step);
        if (error != U_BUFFER_OVERFLOW_ERROR) {
            if (U_FAILURE(error))
                throw std::runtime_error(std::string("cannot decode: ") + u_errorName(error));
            return;
        }
    }
}

qsizetype ByteByByteDecoding::pendingBytes() const
{
    UErrorCode error = U_ZERO_ERROR;
    const int32_t pending = ucnv_toUCountPending(m_converter, &error);
    return U_SUCCESS(error) ? pending : 0;
}

// Places the bytes the converter took in this step (up to takenEnd) in their
// order: before each invalid run and after the last, those that made the
// text written there, or, where none was written, only switched the state.
void ByteByByteDecoding::account(qsizetype fedEnd, qsizetype takenEnd, qsizetype textBefore,
                                 qsizetype runsBefore)
{
    // Some converters hold bytes without counting them as pending (UTF-32
    // until it knows its byte order), and count them, or report them as
    // invalid, only later.
    if (takenEnd < m_accounted)
        takeBackStateSwitches(m_accounted - takenEnd, runsBefore);
    const qsizetype invalidBytes = bytesIn(runsBefore);
    if (invalidBytes > takenEnd - m_accounted)
        takeBackStateSwitches(invalidBytes - (takenEnd - m_accounted), runsBefore);
    qsizetype textAt = textBefore;
    for (qsizetype run = runsBefore; run < m_decoded.unshown.size(); ++run) {
        Unshown &invalid = m_decoded.unshown[run];
        invalid.from = placeOf(invalid.bytes, invalid.at > textAt, fedEnd, runsBefore);
        m_accounted = invalid.from + invalid.bytes.size();
        textAt = invalid.at;
    }
    if (m_decoded.text.size() > textAt)
        accountText(takenEnd, runsBefore);
    else if (takenEnd > m_accounted)
        addStateSwitch(m_accounted, takenEnd);
    m_accounted = std::max(m_accounted, takenEnd);
}

qsizetype ByteByByteDecoding::bytesIn(qsizetype firstRun) const
{
    qsizetype bytes = 0;
    for (qsizetype run = firstRun; run < m_decoded.unshown.size(); ++run)
        bytes += m_decoded.unshown[run].bytes.size();
    return bytes;
}

// Where invalid bytes lie: next, or after the bytes of the text written
// before them.
qsizetype ByteByByteDecoding::placeOf(const QByteArray &invalid, bool textBefore, qsizetype fedEnd,
                                      qsizetype &runsBefore)
{
    if (!textBefore)
        return m_accounted;
    if (m_bytes.sliced(m_accounted).startsWith(invalid))
        takeBackStateSwitches(1, runsBefore);
    const qsizetype at = m_bytes.indexOf(invalid, m_accounted + 1);
    return at >= 0 && at + invalid.size() <= fedEnd ? at : m_accounted;
}

// Text was written: the bytes that made it end at takenEnd, and include any
// that the converter held without counting.
void ByteByByteDecoding::accountText(qsizetype takenEnd, qsizetype &runsBefore)
{
    const qsizetype newlyTaken = takenEnd - m_accounted;
    if (newlyTaken <= 0
        || (newlyTaken == 1 && m_leadByteUncounted && m_decoded.text.back().unicode() > 0x7F))
        takeBackStateSwitches(1, runsBefore);
}

void ByteByByteDecoding::takeBackStateSwitches(qsizetype count, qsizetype &runsBefore)
{
    while (count > 0 && runsBefore > 0) {
        Unshown &run = m_decoded.unshown[runsBefore - 1];
        if (run.kind != Unshown::Kind::StateSwitch || run.from + run.bytes.size() != m_accounted)
            return;
        const qsizetype taken = std::min(count, run.bytes.size());
        run.bytes.chop(taken);
        m_accounted -= taken;
        count -= taken;
        if (run.bytes.isEmpty())
            m_decoded.unshown.removeAt(--runsBefore);
    }
}

void ByteByByteDecoding::addStateSwitch(qsizetype from, qsizetype end)
{
    const qsizetype at = m_decoded.text.size();
    const QByteArray bytes = m_bytes.sliced(from, end - from);
    if (!m_decoded.unshown.isEmpty()) {
        Unshown &last = m_decoded.unshown.last();
        if (last.kind == Unshown::Kind::StateSwitch && last.at == at
            && last.from + last.bytes.size() == from) {
            last.bytes += bytes;
            return;
        }
    }
    m_decoded.unshown.append({at, from, bytes, Unshown::Kind::StateSwitch});
}

// A Unicode encoding that reads its byte order from a leading signature takes
// the signature's bytes without making a character of them.
void ByteByByteDecoding::markByteOrderMark()
{
    if (m_decoded.unshown.isEmpty())
        return;
    Unshown &first = m_decoded.unshown.first();
    if (first.kind != Unshown::Kind::StateSwitch || first.from != 0)
        return;
    int32_t signatureLength = 0;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_detectUnicodeSignature(first.bytes.constData(), int32_t(first.bytes.size()),
                                &signatureLength, &error);
    if (U_SUCCESS(error) && signatureLength == first.bytes.size())
        first.kind = Unshown::Kind::ByteOrderMark;
}
