// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/loglineformat.h"

#include "ui/hexdump.h"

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
    // How many characters the continuation marks have added so far, which is how far a mark on the
    // current line has moved. In "ab", line break, "cd", a mark at 3 moves by the 4 characters of
    // ContinuationMark to 7.
    qsizetype added = 0;
    auto span = marks.begin();
    for (;;) {
        const qsizetype lineEnd = body.indexOf(QLatin1Char('\n'), lineStart);
        const qsizetype end = lineEnd < 0 ? body.size() : lineEnd;
        // The spans are walked once alongside the lines, so they must be sorted by start. The
        // comparison uses places in the body, as a span is moved only after it.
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

// Until setBody replaces it, the body is logText, which fills the caller's list of marks.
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
    // A plain body reports no marks, so the list it is given stays empty.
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

LogEntry LogLineFormat::entry(const LogRecord &record, PayloadForm form) const
{
    // The length is passed along, so zero bytes within a payload do not end it.
    const QByteArray payload(record.payload.data(), qsizetype(record.payload.size()));
    QString prefixes;
    for (const Prefix &prefix : m_prefixes)
        prefixes += prefix(record);
    const bool prefixed = !prefixes.isEmpty();
    // An empty std::function throws when called, so it is tested first.
    if (m_dumped && m_dumped()) {
        const QStringList dump = hexDump(payload);
        if (!prefixed)
            return {dump.join(QLatin1Char('\n')), false, true, {}};
        // The prefixes stand alone on the entry's first line.
        if (prefixes.endsWith(QLatin1Char(' ')))
            prefixes.chop(1);
        // An empty payload has no dump lines and leaves the prefixes alone, without a dangling
        // continuation mark.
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
    // Marks move twice: first past the continuation marks before them, then past the prefixes. A
    // mark moved to 7 behind prefixes of 6 characters ends at 13.
    body = markContinuations(body, marks);
    for (MarkSpan &span : marks)
        span.start += prefixes.size();
    return {prefixes + body, true, false, marks};
}

LogEntry LogLineFormat::entry(const net::ReceivedDatagram &datagram, PayloadForm form) const
{
    // A received datagram goes the same way as any other record, so both overloads format alike.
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
