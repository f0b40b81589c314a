// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "ui/payloadtext.h"

#include <QList>
#include <QString>

#include <functional>

namespace net {
struct ReceivedDatagram;
}

// How a received datagram becomes its log line: the prefixes that features
// put in front of it, in the order they were added, then the payload's text
// in the chosen form.
class LogLineFormat
{
public:
    // A prefix is empty while its feature is off.
    using Prefix = std::function<QString(const net::ReceivedDatagram &)>;
    using Body = std::function<QString(const QByteArray &payload, PayloadForm form)>;

    LogLineFormat();

    void addPrefix(Prefix prefix);
    // Replaces how the payload itself is shown; logText unless set.
    void setBody(Body body);

    QString line(const net::ReceivedDatagram &datagram, PayloadForm form) const;

private:
    QList<Prefix> m_prefixes;
    Body m_body;
};
