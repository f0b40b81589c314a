// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"
#include "core/logentry.h"
#include "core/payloadtext.h"

#include <QObject>

#include <functional>
#include <string_view>

class LogLineFormat;
class UdpEndpoint;

namespace net {
class SocketAddress;
}

// What was sent, in the log: while shown, each datagram the endpoint sends
// becomes a log entry in the order handled, its first line beginning "→ ",
// the destination's peer entry and a space (the prefix is Senders'), then the
// payload as received ones show. Stamped, when arrival times are shown, with
// the system clock just after the send.
class SentLines : public QObject, public Feature
{
    Q_OBJECT

public:
    // show takes each entry (the log's own path, so entries keep their
    // order); form is the log's payload form as things stand.
    SentLines(UdpEndpoint &endpoint, const LogLineFormat &format, std::function<PayloadForm()> form,
              std::function<void(const LogEntry &)> show, QObject *parent = nullptr);

    bool shown() const { return m_shown; }
    void setShown(bool shown) { m_shown = shown; }

    QList<MenuEntry> menuEntries(MenuHost host) override;

private:
    void log(std::string_view payload, const net::SocketAddress &destination);

    const LogLineFormat &m_format;
    std::function<PayloadForm()> m_form;
    std::function<void(const LogEntry &)> m_show;
    bool m_shown = false;
};
