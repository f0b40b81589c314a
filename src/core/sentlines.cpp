// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/sentlines.h"

#include "core/loglineformat.h"
#include "core/udpendpoint.h"

SentLines::SentLines(UdpEndpoint &endpoint, const LogLineFormat &format,
                     std::function<PayloadForm()> form, std::function<void(const LogEntry &)> show,
                     QObject *parent)
    : QObject(parent)
    , m_format(format)
    , m_form(std::move(form))
    , m_show(std::move(show))
{
    connect(&endpoint, &UdpEndpoint::sent, this, &SentLines::log);
}

void SentLines::log(std::string_view payload, const net::SocketAddress &destination)
{
    if (!m_shown)
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    m_show(
        m_format.entry(LogRecord{LogRecord::Direction::Sent, payload, destination, now}, m_form()));
}

QList<MenuEntry> SentLines::menuEntries(MenuHost host)
{
    if (host != MenuHost::ReceiveLog)
        return {};
    return {MenuEntry::toggle(tr("显示发送"), m_shown, [this](bool shown) { setShown(shown); })};
}
