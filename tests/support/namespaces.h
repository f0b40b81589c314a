// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Helpers for tests that make two network namespaces joined by a veth pair
// (as root), and the test's own sockets inside them. Nothing here touches a
// host interface.

#include "net/filedescriptor.h"
#include "net/socketaddress.h"

#include <QString>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace testing {

// The tag that tests/namespaces.sh gives, which removes the namespaces
// named tmsl-*-TAG however the test ends; the process's own number when run
// by hand.
inline QString namespaceTag()
{
    const QByteArray given = qgetenv("TMSL_NAMESPACE_TAG");
    return given.isEmpty() ? QString::number(::getpid()) : QString::fromLatin1(given);
}

inline bool run(const QString &command)
{
    return std::system(qPrintable(command + QStringLiteral(" >/dev/null 2>&1"))) == 0;
}

inline bool inNs(const QString &ns, const QString &command)
{
    return run(QStringLiteral("ip netns exec %1 %2").arg(ns, command));
}

// One end of a veth pair: its namespace, its device and its addresses
// ("10.0.0.1/24", "fd00::1/64").
struct VethEnd
{
    QString ns;
    QString device;
    QString ipv4;
    QString ipv6;
};

// Makes both namespaces, loopback up in each, and the veth pair between them
// with its addresses (IPv4 with its broadcast address, IPv6 usable at once)
// and up.
inline bool makeVethPair(const VethEnd &a, const VethEnd &b)
{
    bool ok = run(QStringLiteral("ip netns add ") + a.ns)
        && run(QStringLiteral("ip netns add ") + b.ns)
        && run(QStringLiteral("ip link add %1 netns %2 type veth peer name %3 netns %4")
                   .arg(a.device, a.ns, b.device, b.ns));
    for (const VethEnd &end : {a, b}) {
        ok = ok && inNs(end.ns, QStringLiteral("ip link set lo up"))
            && inNs(end.ns, QStringLiteral("ip addr add %1 brd + dev %2").arg(end.ipv4, end.device))
            && inNs(end.ns,
                    QStringLiteral("ip -6 addr add %1 dev %2 nodad").arg(end.ipv6, end.device))
            && inNs(end.ns, QStringLiteral("ip link set %1 up").arg(end.device));
    }
    return ok;
}

// Runs what on this thread inside namespace ns; sockets made there stay there.
template <typename What>
auto within(const QString &ns, What what)
{
    net::FileDescriptor home(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
    net::FileDescriptor target(
        ::open(qPrintable(QStringLiteral("/run/netns/") + ns), O_RDONLY | O_CLOEXEC));
    if (!home.valid() || !target.valid() || ::setns(target.get(), CLONE_NEWNET) != 0)
        qFatal("cannot enter namespace %s", qPrintable(ns));
    struct Back
    {
        int fd;
        ~Back() { ::setns(fd, CLONE_NEWNET); }
    } back{home.get()};
    return what();
}

inline net::SocketAddress addressOf(const char *text, std::uint16_t port)
{
    in6_addr six{};
    if (::inet_pton(AF_INET6, text, &six) == 1)
        return net::SocketAddress(six, port);
    in_addr four{};
    ::inet_pton(AF_INET, text, &four);
    return net::SocketAddress(net::Ipv4Address::fromNetworkOrder(four.s_addr), port);
}

// The test's own socket in namespace ns: bound to the wildcard of family at
// port (IPv6 only for AF_INET6), telling the TTL or hop limit of what it
// receives.
struct FarSocket
{
    FarSocket(const QString &ns, int family, std::uint16_t port)
        : ns(ns)
    {
        within(ns, [&] {
            fd = net::FileDescriptor(::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
            const int on = 1;
            ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            if (family == AF_INET6) {
                ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
                ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_RECVHOPLIMIT, &on, sizeof on);
            } else {
                ::setsockopt(fd.get(), IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
            }
            const net::SocketAddress any = family == AF_INET6
                ? net::SocketAddress(in6addr_any, port)
                : net::SocketAddress(net::Ipv4Address{}, port);
            ::bind(fd.get(), any.sockaddrData(), any.sockaddrLength());
        });
    }
    // Joins group on the interface named link in the socket's namespace.
    void join(const char *group, const char *link)
    {
        const net::SocketAddress address = addressOf(group, 0);
        group_req request{};
        request.gr_interface = within(ns, [&] { return ::if_nametoindex(link); });
        std::memcpy(&request.gr_group, address.sockaddrData(), address.sockaddrLength());
        const int level = address.family() == AF_INET6 ? IPPROTO_IPV6 : IPPROTO_IP;
        QVERIFY(::setsockopt(fd.get(), level, MCAST_JOIN_GROUP, &request, sizeof request) == 0);
    }
    // The payload and its TTL or hop limit (-1 when not told); nothing within wait.
    std::optional<std::pair<std::string, int>> receive(int waitMs = 2000)
    {
        pollfd watched{fd.get(), POLLIN, 0};
        if (::poll(&watched, 1, waitMs) <= 0)
            return std::nullopt;
        char buffer[2048];
        alignas(cmsghdr) char control[256];
        iovec bytes{buffer, sizeof buffer};
        msghdr message{};
        message.msg_iov = &bytes;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(fd.get(), &message, MSG_DONTWAIT);
        if (got < 0)
            return std::nullopt;
        int hops = -1;
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL)
                || (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_HOPLIMIT))
                std::memcpy(&hops, CMSG_DATA(c), sizeof hops);
        return std::pair(std::string(buffer, std::size_t(got)), hops);
    }
    void sendTo(const net::SocketAddress &to, std::string_view data)
    {
        ::sendto(fd.get(), data.data(), data.size(), 0, to.sockaddrData(), to.sockaddrLength());
    }
    QString ns;
    net::FileDescriptor fd;
};

} // namespace testing
