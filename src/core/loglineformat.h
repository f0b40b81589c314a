// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/logentry.h"
#include "core/logrecord.h"
#include "core/payloadtext.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <string_view>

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

    // A line to be made later, as line() would have made it when it was
    // taken: the prefixes and the choice of dump are settled then, the
    // payload is copied, and only the payload's text is left to make. The
    // format must outlive it.
    class Deferred
    {
    public:
        LogEntry entry() const;
        QString text() const { return entry().text; }
        // About how many lines and characters text() will have, without
        // making it.
        qsizetype lines() const { return m_lines; }
        qsizetype characters() const { return m_characters; }

        // A payload up to this long is kept in the line itself: a flood of
        // short datagrams, most of whose lines are dropped unshown, then
        // costs no allocation a datagram.
        static constexpr qsizetype InlinePayload = 64;

    private:
        friend class LogLineFormat;
        Deferred(const LogLineFormat &format, QString prefixes, std::string_view payload,
                 PayloadForm form, bool dumped);
        // The payload as a byte array; borrows the inline bytes.
        QByteArray payload() const;

        const LogLineFormat *m_format;
        QString m_prefixes;
        QByteArray m_payload; // when longer than InlinePayload
        std::array<char, InlinePayload> m_inline{};
        qsizetype m_size;
        PayloadForm m_form;
        bool m_dumped;
        qsizetype m_lines = 1;
        qsizetype m_characters = 0;
    };
    Deferred deferred(const LogRecord &record, PayloadForm form) const;
    Deferred deferred(const net::ReceivedDatagram &datagram, PayloadForm form) const;

private:
    QString prefixesOf(const LogRecord &record) const;
    bool dumped() const { return m_dumped && m_dumped(); }
    LogEntry compose(QString prefixes, const QByteArray &payload, PayloadForm form,
                     bool dumped) const;

    QList<Prefix> m_prefixes;
    MarkedBody m_body;
    std::function<bool()> m_dumped;
};
