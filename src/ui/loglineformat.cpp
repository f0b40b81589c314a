// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/loglineformat.h"

#include "ui/hexdump.h"

#include "net/receiveddatagram.h"

LogLineFormat::LogLineFormat()
    : m_body([](const QByteArray &payload, PayloadForm form) { return logText(payload, form); })
{
}

void LogLineFormat::addPrefix(Prefix prefix)
{
    m_prefixes.append(std::move(prefix));
}

void LogLineFormat::setBody(Body body)
{
    m_body = std::move(body);
}

void LogLineFormat::setDump(std::function<bool()> dumped)
{
    m_dumped = std::move(dumped);
}

QString LogLineFormat::line(const LogRecord &record, PayloadForm form) const
{
    const QByteArray payload(record.payload.data(), qsizetype(record.payload.size()));
    QString prefixes;
    for (const Prefix &prefix : m_prefixes)
        prefixes += prefix(record);
    if (m_dumped && m_dumped()) {
        const QStringList dump = hexDump(payload);
        if (prefixes.isEmpty())
            return dump.join(QLatin1Char('\n'));
        // The prefixes stand alone on the entry's first line.
        if (prefixes.endsWith(QLatin1Char(' ')))
            prefixes.chop(1);
        return dump.isEmpty()
            ? prefixes
            : prefixes + u'\n' + ContinuationMark + dump.join(u'\n' + ContinuationMark);
    }
    QString body = m_body(payload, form);
    if (prefixes.isEmpty())
        return body;
    return prefixes + body.replace(QLatin1Char('\n'), u'\n' + ContinuationMark);
}

QString LogLineFormat::line(const net::ReceivedDatagram &datagram, PayloadForm form) const
{
    return line(LogRecord{LogRecord::Direction::Received, datagram.payload, datagram.sender,
                          datagram.arrival},
                form);
}
