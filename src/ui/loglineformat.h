// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "ui/logentry.h"
#include "ui/logrecord.h"
#include "ui/payloadtext.h"

#include <QList>
#include <QString>

#include <functional>

namespace net {
struct ReceivedDatagram;
}

// How a datagram becomes its log entry: the prefixes that features put in
// front of it, in the order they were added, then the payload's text in the
// chosen form, or its hex dump on lines of its own below the prefixes.
//
// Whenever a prefix is shown, every further line of the entry begins with
// ContinuationMark, so that only a datagram's first line starts at the left
// edge and no payload can pass for the start of another datagram.
class LogLineFormat
{
public:
    static inline const QString ContinuationMark = QStringLiteral("  \u21b3 ");

    // A prefix is empty while its feature is off.
    using Prefix = std::function<QString(const LogRecord &)>;
    using Body = std::function<QString(const QByteArray &payload, PayloadForm form)>;
    // A body that also tells where its marks lie.
    using MarkedBody =
        std::function<QString(const QByteArray &payload, PayloadForm form, MarkSpans *marks)>;

    LogLineFormat();

    void addPrefix(Prefix prefix);
    // Replaces how the payload itself is shown; logText unless set.
    void setBody(Body body);
    void setBody(MarkedBody body);
    // While dumped() holds, payloads show as hexDump lines instead of the body.
    void setDump(std::function<bool()> dumped);

    // The entry's text and how it is drawn; its marks are where the body's
    // marks moved to.
    LogEntry entry(const LogRecord &record, PayloadForm form) const;
    LogEntry entry(const net::ReceivedDatagram &datagram, PayloadForm form) const;
    QString line(const LogRecord &record, PayloadForm form) const;
    QString line(const net::ReceivedDatagram &datagram, PayloadForm form) const;

private:
    QList<Prefix> m_prefixes;
    MarkedBody m_body;
    std::function<bool()> m_dumped;
};
