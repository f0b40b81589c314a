// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/sentlines.h"

#include "core/loglineformat.h"
#include "core/refusaltext.h"
#include "core/udpendpoint.h"

// Turns the endpoint's signals into log entries and hands them to m_show. Single sends arrive at
// log, refusals at logRefusal and a load's takes at logLoad, which passes the datagrams it keeps
// on to log. All three do nothing while hidden, and the endpoint can ask the same switch through
// the callback given to watchLoadSends.
SentLines::SentLines(UdpEndpoint &endpoint, const LogLineFormat &format,
                     std::function<PayloadForm()> form, std::function<void(const LogEntry &)> show,
                     QObject *parent)
    : QObject(parent)
    , m_format(format)
    , m_form(std::move(form))
    , m_show(std::move(show))
{
    connect(&endpoint, &UdpEndpoint::sent, this, &SentLines::log);
    connect(&endpoint, &UdpEndpoint::sentByLoad, this, &SentLines::logLoad);
    connect(&endpoint, &UdpEndpoint::refused, this, &SentLines::logRefusal);
    endpoint.watchLoadSends([this] { return m_shown; });
}

void SentLines::setShown(bool shown)
{
    // Only going from hidden to shown clears the count; setting true again keeps it.
    if (shown && !m_shown)
        m_leftOut = 0;
    m_shown = shown;
}

void SentLines::logLoad(const net::LoadCopies &copies, const net::SocketAddress &destination)
{
    if (!m_shown)
        return;
    const std::size_t count = copies.lengths.size();
    // For a take of 250 with the limit of 200, skipped is 50: the first 50 are counted as left out
    // and the last 200 logged.
    const std::size_t skipped = count > MostLoadLinesPerTake ? count - MostLoadLinesPerTake : 0;
    m_leftOut += copies.leftOut + skipped;
    std::string_view payloads = copies.payloads;
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= skipped)
            log(payloads.substr(0, copies.lengths[i]), destination, copies.handedOver[i]);
        // The payloads lie end to end, so skipped ones must be stepped over too, or later lengths
        // would cut the wrong bytes.
        payloads.remove_prefix(copies.lengths[i]);
    }
}

QString SentLines::progressNote() const
{
    if (!m_shown || m_leftOut == 0)
        return {};
    return tr("显示发送略去 %1").arg(m_leftOut);
}

void SentLines::log(std::string_view payload, const net::SocketAddress &destination,
                    const timespec &handedOver)
{
    if (!m_shown)
        return;
    m_show(m_format.entry(LogRecord{LogRecord::Direction::Sent, payload, destination, handedOver},
                          m_form()));
}

void SentLines::logRefusal(const net::Refusal &refusal)
{
    if (!m_shown)
        return;
    LogEntry entry;
    entry.text = refusalLogLine(refusal);
    m_show(entry);
}

QList<MenuEntry> SentLines::menuEntries(MenuHost host)
{
    if (host != MenuHost::ReceiveLog)
        return {};
    return {MenuEntry::toggle(tr("显示发送"), m_shown, [this](bool shown) { setShown(shown); })};
}
