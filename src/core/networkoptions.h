// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"

#include "net/multicast.h"
#include "net/udpsocket.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class UdpEndpoint;

// How the endpoint reaches its peers beyond the IPv4 wildcard: IPv6 (one
// dual-stack socket), a chosen local address (绑定本地IP, the text of the
// local-address box), broadcast (允许广播) and multicast groups (组播). Each
// starts off; with all of them off the endpoint is the IPv4 wildcard with
// broadcast refused, as it always was.
//
// IPv6 and the local address take effect at the next opening; broadcast,
// joins, leaves, the hop limit and loopback at once on an open endpoint, and
// again at each opening. Every change that fails throws and changes nothing.
class NetworkOptions : public Feature
{
    Q_DECLARE_TR_FUNCTIONS(NetworkOptions)

public:
    static constexpr int DefaultHops = 1;

    // localAddressText gives the local-address box's text when asked.
    NetworkOptions(UdpEndpoint &endpoint, std::function<QString()> localAddressText);

    bool ipv6() const { return m_ipv6; }
    // Off is refused (EAFNOSUPPORT) while IPv6 groups are joined.
    void setIpv6(bool on);

    bool bindLocal() const { return m_bindLocal; }
    void setBindLocal(bool on);

    bool broadcast() const { return m_broadcast; }
    void setBroadcast(bool on);

    // "GROUP[@INTERFACE]" (net::multicastGroupFromText). Refused: an IPv6
    // group without IPv6, a group already joined on that interface, one not
    // joined (leave), or what the system refuses on the open socket.
    void join(const QString &groupText);
    void leave(const QString &groupText);
    // The groups joined, in the order joined, as "GROUP[@INTERFACE]".
    QStringList groups() const;

    int multicastHops() const { return m_hops; }
    // 0 to 255; anything else is refused (EINVAL).
    void setMulticastHops(int hops);
    bool multicastLoop() const { return m_loop; }
    void setMulticastLoop(bool on);

    // What the next opening is asked to bind. Throws SocketError when the
    // local address is to be bound and its text is not a numeric address.
    net::SocketOpening opening() const;

    QList<MenuEntry> menuEntries(MenuHost host) override;

private:
    void applyAll(int socket) const;
    void applyMulticast(int socket) const;
    qsizetype indexOf(const net::MulticastGroup &group) const;

    UdpEndpoint &m_endpoint;
    std::function<QString()> m_localAddressText;
    bool m_ipv6 = false;
    bool m_bindLocal = false;
    bool m_broadcast = false;
    QList<net::MulticastGroup> m_groups;
    // Whether any group was joined: from then on the endpoint hears only its
    // own groups (IP_MULTICAST_ALL off), a left one included.
    bool m_multicastUsed = false;
    int m_hops = DefaultHops;
    bool m_loop = true;
    bool m_sendingSet = false; // hops or loop changed from the system's default
};
