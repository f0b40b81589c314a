// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/networkoptions.h"

#include "core/explainedsocketerror.h"

#include "core/udpendpoint.h"

#include "net/hostlookup.h"
#include "net/socketerror.h"

#include <cerrno>

// Holds the chosen socket options and brings them to the endpoint's socket, both when it opens and
// while it is open. The two callbacks registered here do the first: opening() says what to bind,
// then applyAll() replays the stored options on the socket. Setters for live options go through
// adjustOpenSocket() and store the value only afterwards, so a throw leaves the members as they
// were. Both callbacks capture this object, so it must still exist whenever the endpoint opens.
NetworkOptions::NetworkOptions(UdpEndpoint &endpoint, std::function<QString()> localAddressText)
    : m_endpoint(endpoint)
    , m_localAddressText(std::move(localAddressText))
{
    m_endpoint.setOpeningPlan([this] { return opening(); });
    m_endpoint.addOpeningStep([this](int socket) { applyAll(socket); });
}

void NetworkOptions::setIpv6(bool on)
{
    // Refused because the stored groups are joined again at each opening, and an IPv6 group could
    // not be joined on an IPv4 socket.
    if (!on) {
        for (const net::MulticastGroup &group : std::as_const(m_groups))
            if (group.group.family() == AF_INET6)
                throw net::SocketError(EAFNOSUPPORT, "IPv6 groups are joined");
    }
    // Only stored: opening() reads it for the next socket, and one already open keeps its family.
    m_ipv6 = on;
}

void NetworkOptions::setBindLocal(bool on)
{
    m_bindLocal = on;
}

void NetworkOptions::setBroadcast(bool on)
{
    m_endpoint.adjustOpenSocket([on](int socket) { net::setBroadcast(socket, on); });
    m_broadcast = on;
}

namespace {

// A join the system refuses tells its cause; past the kernel's limit of IPv4
// groups a socket may join (20 unless raised), also how to lift it.
void joinTellingWhy(int socket, const net::MulticastGroup &group)
{
    try {
        net::joinGroup(socket, group);
    } catch (const net::SocketError &error) {
        // The advice fits only ENOBUFS on an IPv4 group. Other failures are wrapped with an empty
        // explanation, so callers get an ExplainedSocketError either way.
        if (error.code() != ENOBUFS || group.group.family() != AF_INET)
            throw ExplainedSocketError(error, {});
        throw ExplainedSocketError(
            error,
            QCoreApplication::translate(
                "NetworkOptions",
                "已达到内核对一个套接字可加入的组播组数的上限 "
                "(net.ipv4.igmp_max_memberships，默认 20)：请先离开一个组，或提高上限，如 "
                "sysctl -w net.ipv4.igmp_max_memberships=100"));
    }
}

} // namespace

// Gives -1 when the group is not in the list; join() and leave() both test for that.
qsizetype NetworkOptions::indexOf(const net::MulticastGroup &group) const
{
    return m_groups.indexOf(group);
}

void NetworkOptions::join(const QString &groupText)
{
    const net::MulticastGroup group = net::multicastGroupFromText(groupText.toStdString());
    // This check and the next run before the socket is touched, so a refused group has no effect
    // on it.
    if (group.group.family() == AF_INET6 && !m_ipv6)
        throw net::SocketError(EAFNOSUPPORT, "an IPv6 group needs IPv6");
    if (indexOf(group) >= 0)
        throw net::SocketError(EADDRINUSE, "group joined already: " + group.text());
    // The join comes first: when the system refuses it, the exception skips the two settings below
    // and the group is not recorded.
    m_endpoint.adjustOpenSocket([&](int socket) {
        joinTellingWhy(socket, group);
        net::setMulticastAll(socket, false);
        net::setMulticastInterface(socket, group);
    });
    m_groups.append(group);
    m_multicastUsed = true;
}

void NetworkOptions::leave(const QString &groupText)
{
    const net::MulticastGroup group = net::multicastGroupFromText(groupText.toStdString());
    const qsizetype at = indexOf(group);
    if (at < 0)
        throw net::SocketError(EADDRNOTAVAIL, "group not joined: " + group.text());
    // The socket leaves before the list forgets the group, so a failed leave keeps it listed and
    // it can be tried again.
    m_endpoint.adjustOpenSocket([&](int socket) { net::leaveGroup(socket, group); });
    m_groups.removeAt(at);
}

QStringList NetworkOptions::groups() const
{
    QStringList texts;
    for (const net::MulticastGroup &group : m_groups)
        texts << QString::fromStdString(group.text());
    return texts;
}

void NetworkOptions::setMulticastHops(int hops)
{
    if (hops < 0 || hops > 255)
        throw net::SocketError(EINVAL, "hop limit not from 0 to 255");
    // Hop limit and loopback are set by one call, so each setter passes the other's stored value
    // along with its own new one.
    m_endpoint.adjustOpenSocket(
        [&](int socket) { net::setMulticastSending(socket, hops, m_loop); });
    m_hops = hops;
    // From now on applyMulticast() sets both values at each opening; until then it leaves the
    // system's defaults alone.
    m_sendingSet = true;
}

void NetworkOptions::setMulticastLoop(bool on)
{
    m_endpoint.adjustOpenSocket([&](int socket) { net::setMulticastSending(socket, m_hops, on); });
    m_loop = on;
    m_sendingSet = true;
}

net::SocketOpening NetworkOptions::opening() const
{
    net::SocketOpening opening;
    opening.dualStack = m_ipv6;
    if (m_bindLocal) {
        // The text is read anew at each opening, so an edit counts from the next one. A missing
        // callback counts as empty text.
        const QString text = m_localAddressText ? m_localAddressText().trimmed() : QString();
        const std::optional<net::SocketAddress> local = net::numericAddress(text.toStdString());
        if (!local)
            throw net::SocketError(EINVAL, "not a local address: " + text.toStdString());
        opening.local = local;
    }
    return opening;
}

void NetworkOptions::applyAll(int socket) const
{
    // Set even when off, so the socket's state follows the member and not a default.
    net::setBroadcast(socket, m_broadcast);
    applyMulticast(socket);
}

void NetworkOptions::applyMulticast(int socket) const
{
    if (m_sendingSet)
        net::setMulticastSending(socket, m_hops, m_loop);
    // Tests the flag and not the list, so the setting below is still made after the last group was
    // left.
    if (!m_multicastUsed)
        return;
    net::setMulticastAll(socket, false);
    // The latest join of each family names the interface its sends leave on.
    for (const net::MulticastGroup &group : m_groups) {
        joinTellingWhy(socket, group);
        net::setMulticastInterface(socket, group);
    }
}

// The entries are built from the current state at each call, so ticks, the hop limit and the list
// of groups to leave are those of the moment it is called.
QList<MenuEntry> NetworkOptions::menuEntries(MenuHost host)
{
    if (host != MenuHost::Settings)
        return {};
    QList<MenuEntry> entries = {
        MenuEntry::toggle(tr("IPv6 (双栈)"), m_ipv6, [this](bool on) { setIpv6(on); }),
        MenuEntry::toggle(tr("绑定本地IP"), m_bindLocal, [this](bool on) { setBindLocal(on); }),
        MenuEntry::toggle(tr("允许广播"), m_broadcast, [this](bool on) { setBroadcast(on); }),
        MenuEntry::askLine(tr("组播: 加入组…"), tr("加入组播组"), tr("组 (GROUP[@INTERFACE])"),
                           [this](const QString &text) { join(text.trimmed()); }),
    };
    // The text is captured by value, because the loop's strings are gone by the time an entry is
    // chosen.
    for (const QString &group : groups())
        entries << MenuEntry::action(tr("组播: 离开 %1").arg(group),
                                     [this, group] { leave(group); });
    entries << MenuEntry::askNumbers(
        tr("组播: 跳数…"),
        {{tr("跳数 (0-255)"), QStringLiteral("Multicast hop limit"), QString::number(m_hops)}},
        [this](const QList<qint64> &numbers) {
            // The range is checked in 64 bits before narrowing: 4294967296 would become 0 as an
            // int and pass. Anything out of range, or no number at all, becomes -1, which
            // setMulticastHops() refuses.
            const qint64 hops = numbers.value(0, -1);
            setMulticastHops(hops < 0 || hops > 255 ? -1 : int(hops));
        });
    entries << MenuEntry::toggle(tr("组播: 回环"), m_loop,
                                 [this](bool on) { setMulticastLoop(on); });
    return entries;
}
