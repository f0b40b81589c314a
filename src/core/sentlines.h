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
struct LoadCopies;
struct Refusal;
class SocketAddress;
} // namespace net

// What was sent, in the log: while shown, each datagram the endpoint sends
// becomes a log entry in the order handled, its first line beginning "→ ",
// the destination's peer entry and a space (the prefix is Senders'), then the
// payload as received ones show. Stamped, when arrival times are shown, with
// the system clock just before the datagram went to the system, so that no
// reply shows earlier than what it answers. A destination found unreachable
// shows too, as "✕ ", its peer entry and what was unreachable. A load's datagrams come in takes
// and only the newest of each are shown; the rest are counted as left out.
class SentLines : public QObject, public Feature
{
    Q_OBJECT

public:
    // show takes each entry (the log's own path, so entries keep their
    // order); form is the log's payload form as things stand.
    SentLines(UdpEndpoint &endpoint, const LogLineFormat &format, std::function<PayloadForm()> form,
              std::function<void(const LogEntry &)> show, QObject *parent = nullptr);

    // Of each take of a load's datagrams (one every
    // UdpEndpoint::TakeCopiesMs), the newest so many are shown: the log
    // keeps 10,000 lines, and this shows no more in a second.
    static constexpr std::size_t MostLoadLinesPerTake = 200;

    bool shown() const { return m_shown; }
    void setShown(bool shown);

    QList<MenuEntry> menuEntries(MenuHost host) override;
    // "显示发送略去 N" while shown, once a load's datagrams were left out.
    QString progressNote() const override;

private:
    void log(std::string_view payload, const net::SocketAddress &destination,
             const timespec &handedOver);
    void logRefusal(const net::Refusal &refusal);
    void logLoad(const net::LoadCopies &copies, const net::SocketAddress &destination);

    const LogLineFormat &m_format;
    std::function<PayloadForm()> m_form;
    std::function<void(const LogEntry &)> m_show;
    bool m_shown = false;
    qint64 m_leftOut = 0; // a load's datagrams not shown since shown
};
