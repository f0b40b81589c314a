// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Broadcast and multicast between two network namespaces the test makes
// itself (as root), joined by a veth pair: "near" holds the endpoint, "far"
// the test's own sockets. Nothing here touches a host interface; the
// namespaces are removed at the end. The automatic replies meet real
// broadcast, group and port 0 datagrams here too.
#include "core/autoreply.h"
#include "core/networkoptions.h"
#include "core/payloadencoder.h"
#include "core/replyrules.h"
#include "core/udpendpoint.h"

#include "namespaces.h"

#include "net/filedescriptor.h"
#include "net/socketaddress.h"
#include "net/udpsocket.h"

#include <QCoreApplication>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <cstring>
#include <tuple>

using namespace testing;

namespace {

const QString near = QStringLiteral("tmsl-near-") + namespaceTag();
const QString far = QStringLiteral("tmsl-far-") + namespaceTag();

// The endpoint in near with its options, and what it received.
struct NearEndpoint
{
    NearEndpoint()
        : options(endpoint, [] { return QString(); })
    {
        QObject::connect(&endpoint, &UdpEndpoint::received, [this](const net::ReceivedDatagram &d) {
            seen << QString::fromUtf8(d.payload.data(), qsizetype(d.payload.size()));
        });
    }
    void open()
    {
        within(near, [&] { endpoint.setActive(true); });
    }
    void send(const char *host, std::uint16_t port, std::string_view data)
    {
        within(near, [&] { endpoint.send(host, port, data); });
    }
    bool sendFails(const char *host, std::uint16_t port)
    {
        try {
            send(host, port, "refused");
        } catch (...) {
            return true;
        }
        return false;
    }
    UdpEndpoint endpoint;
    NetworkOptions options;
    QStringList seen;
};

// This thread stays in namespace ns while the object lives, so that what
// reads the host's interfaces there reads those of ns.
class StayIn
{
public:
    explicit StayIn(const QString &ns)
        : m_home(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
    {
        net::FileDescriptor target(
            ::open(qPrintable(QStringLiteral("/run/netns/") + ns), O_RDONLY | O_CLOEXEC));
        if (!m_home.valid() || !target.valid() || ::setns(target.get(), CLONE_NEWNET) != 0)
            qFatal("cannot enter namespace %s", qPrintable(ns));
    }
    ~StayIn() { ::setns(m_home.get(), CLONE_NEWNET); }
    StayIn(const StayIn &) = delete;
    StayIn &operator=(const StayIn &) = delete;

private:
    net::FileDescriptor m_home;
};

// A UDP datagram from port 0 of far, which no UDP socket can send: built on
// a raw socket, with no checksum (allowed over IPv4).
void sendFromPortZero(const net::SocketAddress &to, std::string_view data)
{
    net::FileDescriptor raw(
        within(far, [] { return ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_UDP); }));
    std::string packet(sizeof(udphdr), '\0');
    udphdr header{};
    header.uh_sport = 0;
    header.uh_dport = htons(to.port());
    header.uh_ulen = htons(std::uint16_t(sizeof header + data.size()));
    std::memcpy(packet.data(), &header, sizeof header);
    packet += data;
    ::sendto(raw.get(), packet.data(), packet.size(), 0, to.sockaddrData(), to.sockaddrLength());
}

constexpr std::uint16_t Port = 47001;

} // namespace

class TestReachNamespaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to make network namespaces");
        cleanupTestCase();
        bool ok = makeVethPair({near, QStringLiteral("vnear"), QStringLiteral("10.200.0.1/24"),
                                QStringLiteral("fd00:200::1/64")},
                               {far, QStringLiteral("vfar"), QStringLiteral("10.200.0.2/24"),
                                QStringLiteral("fd00:200::2/64")})
            && inNs(near, QStringLiteral("ip route add default dev vnear"))
            && inNs(far, QStringLiteral("ip route add default dev vfar")) && makeBarePair();
        if (!ok)
            QSKIP("network namespaces with a veth pair cannot be made here");
        m_made = true;
    }

    // A second pair whose addresses have no broadcast address set (no brd).
    static bool makeBarePair()
    {
        bool ok = run(QStringLiteral("ip link add vbare netns %1 type veth peer name vbarefar "
                                     "netns %2")
                          .arg(near, far));
        for (const auto &[ns, device, address] :
             {std::tuple(near, QStringLiteral("vbare"), QStringLiteral("10.77.0.1/24")),
              std::tuple(far, QStringLiteral("vbarefar"), QStringLiteral("10.77.0.2/24"))})
            ok = ok && inNs(ns, QStringLiteral("ip addr add %1 dev %2").arg(address, device))
                && inNs(ns, QStringLiteral("ip link set %1 up").arg(device));
        return ok;
    }

    void cleanupTestCase()
    {
        run(QStringLiteral("ip netns del ") + near);
        run(QStringLiteral("ip netns del ") + far);
    }

    void broadcastLeavesOnlyWithTheOption()
    {
        FarSocket receiver(far, AF_INET, Port);
        NearEndpoint near;
        near.open();
        QVERIFY(near.sendFails("10.200.0.255", Port));
        QVERIFY(near.sendFails("255.255.255.255", Port));
        QVERIFY(!receiver.receive(200));

        near.options.setBroadcast(true); // at once, on the open endpoint
        near.send("10.200.0.255", Port, "subnet");
        near.send("255.255.255.255", Port, "everyone");
        QCOMPARE(receiver.receive()->first, std::string("subnet"));
        QCOMPARE(receiver.receive()->first, std::string("everyone"));

        // And again at the next opening; off again refuses.
        near.endpoint.setActive(false);
        near.open();
        near.send("10.200.0.255", Port, "reopened");
        QCOMPARE(receiver.receive()->first, std::string("reopened"));
        near.options.setBroadcast(false);
        QVERIFY(near.sendFails("10.200.0.255", Port));

        // Received either way: Linux delivers broadcasts to a wildcard socket.
        near.endpoint.setActive(false);
        near.endpoint.setDefaultPort(Port + 3);
        near.open();
        FarSocket sender(far, AF_INET, 0);
        const int on = 1;
        ::setsockopt(sender.fd.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sender.sendTo(addressOf("10.200.0.255", Port + 3), "to the subnet");
        QTRY_COMPARE(near.seen, QStringList{QStringLiteral("to the subnet")});
    }

    void multicastJoinLeaveAndHops_data()
    {
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<QString>("group");
        QTest::newRow("IPv4") << false << QStringLiteral("239.200.0.7");
        QTest::newRow("IPv6") << true << QStringLiteral("ff15::200:7");
    }
    void multicastJoinLeaveAndHops()
    {
        QFETCH(bool, ipv6);
        QFETCH(QString, group);
        const int family = ipv6 ? AF_INET6 : AF_INET;
        const std::string groupText = group.toStdString();

        NearEndpoint near;
        near.options.setIpv6(ipv6);
        // Interface names are those of near, where the endpoint lives.
        const auto inNear = [](auto what) { within(::near, what); };
        inNear([&] { near.options.join(group + QStringLiteral("@vnear")); }); // at the opening
        QCOMPARE(within(::near, [&] { return near.options.groups(); }),
                 QStringList{group + QStringLiteral("@vnear")});
        near.endpoint.setDefaultPort(Port);
        near.open();

        // A joined group receives.
        FarSocket sender(far, family, 0);
        const unsigned farLink = within(far, [] { return ::if_nametoindex("vfar"); });
        if (ipv6)
            ::setsockopt(sender.fd.get(), IPPROTO_IPV6, IPV6_MULTICAST_IF, &farLink,
                         sizeof farLink);
        else {
            ip_mreqn request{};
            request.imr_ifindex = int(farLink);
            ::setsockopt(sender.fd.get(), IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request);
        }
        sender.sendTo(addressOf(groupText.c_str(), Port), "to the group");
        QTRY_COMPARE(near.seen, QStringList{QStringLiteral("to the group")});

        // Sends to the group leave on the joined interface with the hop limit set.
        FarSocket listener(far, family, Port + 1);
        listener.join(groupText.c_str(), "vfar");
        inNear([&] { near.options.setMulticastHops(5); });
        near.send(groupText.c_str(), Port + 1, "hops");
        auto got = listener.receive();
        QVERIFY(got);
        QCOMPARE(got->first, std::string("hops"));
        QCOMPARE(got->second, 5);
        inNear([&] { near.options.setMulticastHops(1); });
        near.send(groupText.c_str(), Port + 1, "one");
        got = listener.receive();
        QVERIFY(got);
        QCOMPARE(got->second, 1);

        // Another socket in near on the same port joined the group: a left
        // group stays silent all the same.
        FarSocket other(::near, family, Port + 2);
        other.join(groupText.c_str(), "vnear");
        inNear([&] { near.options.leave(group + QStringLiteral("@vnear")); });
        QVERIFY(near.options.groups().isEmpty());
        sender.sendTo(addressOf(groupText.c_str(), Port), "after leaving");
        QTest::qWait(300);
        QCOMPARE(near.seen, QStringList{QStringLiteral("to the group")});

        // Joined again: heard again, and at a reopening too.
        inNear([&] { near.options.join(group + QStringLiteral("@vnear")); });
        near.endpoint.setActive(false);
        near.open();
        sender.sendTo(addressOf(groupText.c_str(), Port), "again");
        QTRY_COMPARE(near.seen.size(), 2);
        QCOMPARE(near.seen.last(), QStringLiteral("again"));
    }

    void ipv6GroupNeedsIpv6()
    {
        NearEndpoint near;
        bool threw = false;
        try {
            within(::near, [&] { near.options.join(QStringLiteral("ff15::1@vnear")); });
        } catch (...) {
            threw = true;
        }
        QVERIFY(threw);
        QVERIFY(near.options.groups().isEmpty());
    }

    // A sender in far (or near, for loopback) sends to near's endpoint; the
    // rules echo everything, allowing broadcast and group datagrams and port
    // 0 or not. Whether a datagram went to a broadcast address is the
    // system's word on it, with or without a broadcast address set.
    void autoReplyAnswersOnlyWhatItMay_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("fromPortZero");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("replyTried");
        QTest::addColumn<bool>("dualStack");
        // clang-format off
        QTest::newRow("own address") << far << QStringLiteral("10.200.0.1") << false << false << true << false;
        QTest::newRow("subnet broadcast") << far << QStringLiteral("10.200.0.255") << false << false << false << false;
        QTest::newRow("subnet broadcast allowed") << far << QStringLiteral("10.200.0.255") << false << true << true << false;
        QTest::newRow("own address without brd") << far << QStringLiteral("10.77.0.1") << false << false << true << false;
        QTest::newRow("subnet broadcast without brd") << far << QStringLiteral("10.77.0.255") << false << false << false << false;
        QTest::newRow("subnet broadcast without brd allowed") << far << QStringLiteral("10.77.0.255") << false << true << true << false;
        QTest::newRow("limited broadcast") << far << QStringLiteral("255.255.255.255") << false << false << false << false;
        QTest::newRow("limited broadcast allowed") << far << QStringLiteral("255.255.255.255") << false << true << true << false;
        QTest::newRow("loopback") << near << QStringLiteral("127.0.0.1") << false << false << true << false;
        QTest::newRow("loopback broadcast") << near << QStringLiteral("127.255.255.255") << false << false << false << false;
        QTest::newRow("loopback broadcast allowed") << near << QStringLiteral("127.255.255.255") << false << true << true << false;
        QTest::newRow("group") << far << QStringLiteral("239.200.0.9") << false << false << false << false;
        QTest::newRow("group allowed") << far << QStringLiteral("239.200.0.9") << false << true << true << false;
        QTest::newRow("port 0") << far << QStringLiteral("10.200.0.1") << true << false << false << false;
        QTest::newRow("port 0 allowed") << far << QStringLiteral("10.200.0.1") << true << true << true << false;
        QTest::newRow("dual-stack: own address without brd") << far << QStringLiteral("10.77.0.1") << false << false << true << true;
        QTest::newRow("dual-stack: subnet broadcast without brd") << far << QStringLiteral("10.77.0.255") << false << false << false << true;
        QTest::newRow("dual-stack: loopback broadcast") << near << QStringLiteral("127.255.255.255") << false << false << false << true;
        QTest::newRow("dual-stack: group") << far << QStringLiteral("239.200.0.9") << false << false << false << true;
        // clang-format on
    }
    void autoReplyAnswersOnlyWhatItMay()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, fromPortZero);
        QFETCH(bool, allowed);
        QFETCH(bool, replyTried);
        QFETCH(bool, dualStack);
        const std::uint16_t port = Port + 10;
        StayIn inNear(near);
        NearEndpoint endpoint;
        PayloadEncoder encoder;
        AutoReply replies(endpoint.endpoint, encoder);
        endpoint.options.setIpv6(dualStack);
        endpoint.options.join(QStringLiteral("239.200.0.9@vnear"));
        endpoint.endpoint.setDefaultPort(port);
        endpoint.open();
        ReplyRules rules = ReplyRules::echo();
        rules.answerBroadcastMulticast = rules.answerPortZero = allowed;
        replies.start(rules);

        const net::SocketAddress destination = addressOf(qPrintable(to), port);
        FarSocket sender(from, AF_INET, 0);
        const int on = 1;
        ::setsockopt(sender.fd.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        ip_mreqn link{};
        link.imr_ifindex = int(within(far, [] { return ::if_nametoindex("vfar"); }));
        ::setsockopt(sender.fd.get(), IPPROTO_IP, IP_MULTICAST_IF, &link, sizeof link);
        if (fromPortZero)
            sendFromPortZero(destination, "question");
        else
            sender.sendTo(destination, "question");
        QTRY_COMPARE(endpoint.seen, QStringList{QStringLiteral("question")});
        QTest::qWait(100);

        // A reply to port 0 is tried and refused by the system: counted.
        const net::EndpointCounters counters = endpoint.endpoint.counters();
        QCOMPARE(replies.replies() + qint64(counters.sendFailures), replyTried ? 1 : 0);
        const auto reply = sender.receive(fromPortZero ? 0 : 300);
        QCOMPARE(reply.has_value(), replyTried && !fromPortZero);
        if (reply)
            QCOMPARE(reply->first, std::string("question"));
    }

private:
    bool m_made = false;
};

QTEST_GUILESS_MAIN(TestReachNamespaces)

#include "tst_reach_namespaces.moc"
