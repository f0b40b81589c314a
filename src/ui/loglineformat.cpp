// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/loglineformat.h"

#include "net/receiveddatagram.h"

LogLineFormat::LogLineFormat()
    : m_body(logText)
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

QString LogLineFormat::line(const net::ReceivedDatagram &datagram, PayloadForm form) const
{
    const QByteArray payload(datagram.payload.data(), qsizetype(datagram.payload.size()));
    QString prefixes;
    for (const Prefix &prefix : m_prefixes)
        prefixes += prefix(datagram);
    QString body = m_body(payload, form);
    return prefixes.isEmpty() ? body : prefixes + body;
}
