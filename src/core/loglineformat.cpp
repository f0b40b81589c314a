// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/loglineformat.h"

#include "core/hexdump.h"

#include "net/receiveddatagram.h"

namespace {

// The body's text with every further line beginning with the continuation
// mark, its marks moved along.
QString markContinuations(const QString &body, MarkSpans &marks)
{
    const QString &mark = LogLineFormat::ContinuationMark;
    QString text;
    text.reserve(body.size() + 64);
    qsizetype lineStart = 0;
    // Characters inserted so far, which is how far the current line has moved.
    qsizetype added = 0;
    auto span = marks.begin();
    for (;;) {
        const qsizetype lineEnd = body.indexOf(QLatin1Char('\n'), lineStart);
        const qsizetype end = lineEnd < 0 ? body.size() : lineEnd;
        // The iterator goes on from line to line, so one pass is enough, but only if the marks are
        // in order of start. In "a\nb" a mark at 2 moves by the 4 characters of the continuation
        // mark to 6.
        for (; span != marks.end() && span->start < end; ++span)
            span->start += added;
        text += QStringView(body).sliced(lineStart, end - lineStart);
        if (lineEnd < 0)
            return text;
        text += u'\n' + mark;
        added += mark.size();
        lineStart = lineEnd + 1;
    }
}

} // namespace

#include <algorithm>

LogLineFormat::LogLineFormat()
    : m_body([](const QByteArray &payload, PayloadForm form, MarkSpans *marks) {
        return logText(payload, form, marks);
    })
{
}

void LogLineFormat::addPrefix(Prefix prefix)
{
    m_prefixes.append(std::move(prefix));
}

void LogLineFormat::setBody(Body body)
{
    // A plain body cannot tell of marks, so the list it is given stays empty.
    m_body = [body = std::move(body)](const QByteArray &payload, PayloadForm form, MarkSpans *) {
        return body(payload, form);
    };
}

void LogLineFormat::setBody(MarkedBody body)
{
    m_body = std::move(body);
}

void LogLineFormat::setDump(std::function<bool()> dumped)
{
    m_dumped = std::move(dumped);
}

namespace {

// Line breaks of a payload shown as text: CR LF, a lone CR and a lone LF.
qsizetype lineBreaks(std::string_view payload)
{
    qsizetype breaks = 0;
    const std::size_t size = payload.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char byte = payload[i];
        // A CR right before an LF is passed over because the LF counts for both: "a\r\nb\r" has 2
        // breaks.
        if (byte == '\n' || (byte == '\r' && (i + 1 == size || payload[i + 1] != '\n')))
            ++breaks;
    }
    return breaks;
}

} // namespace

// Features that are off add nothing; when all are off the result is empty, and compose() takes
// that as an entry without prefixes.
QString LogLineFormat::prefixesOf(const LogRecord &record) const
{
    QString prefixes;
    for (const Prefix &prefix : m_prefixes)
        prefixes += prefix(record);
    return prefixes;
}

// Entries made at once and deferred ones both end here, so they get the same layout. The prefixes
// come by value because the dump branch may shorten them.
LogEntry LogLineFormat::compose(QString prefixes, const QByteArray &payload, PayloadForm form,
                                bool dumped) const
{
    const bool prefixed = !prefixes.isEmpty();
    if (dumped) {
        const QStringList dump = hexDump(payload);
        if (!prefixed)
            return {dump.join(QLatin1Char('\n')), false, true, {}};
        // The prefixes stand alone on the entry's first line.
        if (prefixes.endsWith(QLatin1Char(' ')))
            prefixes.chop(1);
        // join() puts the mark only between dump lines, so the first one gets its own. An empty
        // payload has no dump lines and leaves just the prefixes.
        return {dump.isEmpty()
                    ? prefixes
                    : prefixes + u'\n' + ContinuationMark + dump.join(u'\n' + ContinuationMark),
                true,
                true,
                {}};
    }
    MarkSpans marks;
    QString body = m_body(payload, form, &marks);
    if (!prefixed)
        return {body, false, false, marks};
    body = markContinuations(body, marks);
    // The marks were counted from the body's start, so each moves by the prefixes' length: 6
    // becomes 16 behind 10 characters.
    for (MarkSpan &span : marks)
        span.start += prefixes.size();
    return {prefixes + body, true, false, marks};
}

LogEntry LogLineFormat::entry(const LogRecord &record, PayloadForm form) const
{
    // Copies the bytes, as the record only views them.
    const QByteArray payload(record.payload.data(), qsizetype(record.payload.size()));
    return compose(prefixesOf(record), payload, form, dumped());
}

LogEntry LogLineFormat::entry(const net::ReceivedDatagram &datagram, PayloadForm form) const
{
    // The record refers to the datagram's payload and sender without owning them; it lasts only
    // for this call.
    return entry(LogRecord{LogRecord::Direction::Received, datagram.payload, datagram.sender,
                           datagram.arrival},
                 form);
}

QString LogLineFormat::line(const LogRecord &record, PayloadForm form) const
{
    return entry(record, form).text;
}

QString LogLineFormat::line(const net::ReceivedDatagram &datagram, PayloadForm form) const
{
    return entry(datagram, form).text;
}

LogLineFormat::Deferred LogLineFormat::deferred(const LogRecord &record, PayloadForm form) const
{
    // dumped() is asked now, because the switch may change before the line is made.
    return Deferred(*this, prefixesOf(record), record.payload, form, dumped());
}

LogLineFormat::Deferred LogLineFormat::deferred(const net::ReceivedDatagram &datagram,
                                                PayloadForm form) const
{
    return deferred(LogRecord{LogRecord::Direction::Received, datagram.payload, datagram.sender,
                              datagram.arrival},
                    form);
}

LogLineFormat::Deferred::Deferred(const LogLineFormat &format, QString prefixes,
                                  std::string_view payload, PayloadForm form, bool dumped)
    : m_format(&format)
    , m_prefixes(std::move(prefixes))
    , m_size(qsizetype(payload.size()))
    , m_form(form)
    , m_dumped(dumped)
{
    // Copies of a Deferred share a long payload through QByteArray, while inline bytes are copied
    // with each.
    if (m_size <= InlinePayload)
        std::copy(payload.begin(), payload.end(), m_inline.begin());
    else
        m_payload = QByteArray(payload.data(), m_size);
    // A dump line is about 75 characters for 16 bytes; hex text three
    // characters a byte; text at most a character a byte but for the marks
    // of the few bytes that show as more.
    const bool prefixed = !m_prefixes.isEmpty();
    if (m_dumped)
        m_lines = std::max<qsizetype>((m_size + 15) / 16 + (prefixed ? 1 : 0), 1);
    else if (m_form == PayloadForm::Text)
        m_lines = lineBreaks(payload) + 1;
    // 75 characters for 16 bytes, rounded up, make 5 a byte.
    const qsizetype perByte = m_dumped ? 5 : m_form == PayloadForm::Hex ? 3 : 1;
    // For those 20 bytes behind a prefix of 10 characters: 10 + 5 * 20 + 3 * 4 = 122. It is an
    // estimate, as the first line carries no mark.
    m_characters =
        m_prefixes.size() + perByte * m_size + (prefixed ? m_lines * ContinuationMark.size() : 0);
}

LogEntry LogLineFormat::Deferred::entry() const
{
    // Passes a copy of the prefixes, so entry() can be called again with the same result.
    return m_format->compose(m_prefixes, payload(), m_form, m_dumped);
}

QByteArray LogLineFormat::Deferred::payload() const
{
    // fromRawData does not copy, so for a short payload the array is valid only while this object
    // lives.
    return m_size <= InlinePayload ? QByteArray::fromRawData(m_inline.data(), m_size) : m_payload;
}
