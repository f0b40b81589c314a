// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Runs in a network namespace of its own with only loopback up: IPv6 over
// ::1, a chosen local address, numeric addresses, names and groups.
#include "loopback.h"

#include "net/hostlookup.h"
#include "net/multicast.h"
#include "net/socketerror.h"
#include "net/udpserver.h"
#include "net/udpsocket.h"

#include <QTest>

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>

using namespace testing;

namespace {

// A UDP socket of family bound to its loopback address at a port of the
// system's choice.
struct Peer
{
    // A failed bind is not thrown but kept in bound, so a test that depends on the peer has to
    // check that first.
    explicit Peer(int family)
        : fd(::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        const net::SocketAddress local = family == AF_INET6
            ? net::SocketAddress(in6addr_loopback, 0)
            : net::SocketAddress(net::Ipv4Address{{127, 0, 0, 1}}, 0);
        bound = ::bind(fd.get(), local.sockaddrData(), local.sockaddrLength()) == 0;
    }
    // True when the system took the whole payload; an error gives -1, which matches no size.
    bool sendTo(const net::SocketAddress &to, std::string_view data) const
    {
        return ::sendto(fd.get(), data.data(), data.size(), 0, to.sockaddrData(),
                        to.sockaddrLength())
            == ssize_t(data.size());
    }
    // The payload and the sender of the next datagram; nothing within 2 s.
    std::optional<std::pair<std::string, net::SocketAddress>> receive() const
    {
        // The wait is bounded here and the receive below does not block, so a lost datagram ends
        // in an empty result and not in a hanging test.
        if (!readable(fd.get(), 2000ms))
            return std::nullopt;
        // Larger than any UDP payload without jumbograms, so nothing is cut and the returned count
        // is the true length.
        std::string buffer(65536, '\0');
        // Room for either family. length goes in as the space available and comes back as the size
        // of the address written, which fromSockaddr needs.
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const ssize_t got = ::recvfrom(fd.get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr *>(&from), &length);
        if (got < 0)
            return std::nullopt;
        buffer.resize(std::size_t(got));
        return std::pair(
            buffer, net::SocketAddress::fromSockaddr(reinterpret_cast<sockaddr *>(&from), length));
    }
    // The socket was bound to port 0, so the number has to be asked of the system.
    std::uint16_t port() const { return net::localPort(fd.get()); }

    net::FileDescriptor fd;
    bool bound = false;
};

// Copies of what the read callback is handed. The checks run after the callback has returned, when
// the payload it pointed to may no longer be there.
struct Seen
{
    std::string payload;
    std::string sender;
    std::uint16_t senderPort = 0;
    std::string destination;
};

// Turns a thrown SocketError into its code, and a normal return into 0. Other exceptions pass
// through and fail the test, so a comparison with an errno value also proves the type of the
// exception.
int errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const net::SocketError &error) {
        return error.code();
    }
    return 0;
}

} // namespace

// The tests go from text to traffic: numeric addresses, names and groups are parsed first, then
// groups are joined on real sockets, and at last whole UdpServer endpoints exchange datagrams with
// Peer sockets or are refused at opening. An endpoint takes its family and local address from the
// opening plan, which is set before setActive(true). Refusals arrive as net::SocketError, which
// errorOf() turns into a number.
class TestReachIsolated : public QObject
{
    Q_OBJECT

private slots:
    void numericAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ipText"); // empty: no value
        const QString lo = QStringLiteral("%lo");
        // clang-format off
        QTest::newRow("IPv4") << "127.0.0.2" << "127.0.0.2";
        QTest::newRow("loopback") << "::1" << "::1";
        QTest::newRow("bracketed") << "[::1]" << "::1";
        QTest::newRow("RFC 5952 text") << "2001:DB8:0:0:0:0:0:1" << "2001:db8::1";
        QTest::newRow("scoped by name") << "fe80::1%lo" << "fe80::1%lo";
        // The index is given back as a name. It relies on lo having index 1, as it has in a
        // network namespace of its own.
        QTest::newRow("scoped by index") << "[fe80::1%1]" << "fe80::1%lo";
        // A mapped address comes out as plain IPv4, so one peer does not appear under two
        // spellings.
        QTest::newRow("v4-mapped") << "::ffff:127.0.0.1" << "127.0.0.1";
        QTest::newRow("with port") << "[::1]:5000" << "";
        QTest::newRow("half bracket") << "[::1" << "";
        QTest::newRow("three colons") << ":::1" << "";
        QTest::newRow("a name") << "localhost" << "";
        QTest::newRow("IPv4 in brackets") << "[127.0.0.1]" << "";
        QTest::newRow("IPv4 shorthand") << "127.1" << "";
        // clang-format on
    }
    void numericAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, ipText);
        const std::optional<net::SocketAddress> address = net::numericAddress(text.toStdString());
        // Presence is compared first, so a row with an empty ipText passes only when there is no
        // value, and the text is looked at only when there is one.
        QCOMPARE(address.has_value(), !ipText.isEmpty());
        if (address)
            QCOMPARE(QString::fromStdString(address->ipText()), ipText);
    }

    void unknownScopeIsRefused()
    {
        // Text that is no address gives an empty result, but a well-formed address with an
        // interface that does not exist throws. The caller can so tell a name to look up from a
        // literal that cannot work.
        QCOMPARE(errorOf([] { net::numericAddress("fe80::1%nosuchif0"); }), ENODEV);
    }

    void destinationsOverBothFamilies_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("ipText"); // empty: refused
        // clang-format off
        QTest::newRow("LOCALHOST") << "LOCALHOST" << "127.0.0.1";
        QTest::newRow("dotted") << "127.0.0.9" << "127.0.0.9";
        QTest::newRow("::1") << "::1" << "::1";
        QTest::newRow("[::1]") << "[::1]" << "::1";
        QTest::newRow("scoped") << "fe80::2%lo" << "fe80::2%lo";
        QTest::newRow("v4-mapped") << "::ffff:127.0.0.3" << "127.0.0.3";
        // Brackets mark a literal, so what does not parse inside or after them is refused and not
        // tried as a name.
        QTest::newRow("[::1]:5000") << "[::1]:5000" << "";
        QTest::newRow("[junk]") << "[junk]" << "";
        // clang-format on
    }
    void destinationsOverBothFamilies()
    {
        QFETCH(QString, host);
        QFETCH(QString, ipText);
        int asked = 0;
        // Counts the calls and answers that the name is unknown, so a call by mistake shows in
        // asked as well as in the result.
        const net::HostLookup lookup = [&](const std::string &) {
            ++asked;
            return net::LookupResult{{}, EAI_NONAME, "not known", {}};
        };
        // Both wrong outcomes are caught: an address where a refusal is due is compared with the
        // empty text and fails, and a refusal where an address is due fails in the handler.
        try {
            const net::SocketAddress address =
                net::resolveHostAnyFamily(host.toStdString(), lookup);
            QCOMPARE(QString::fromStdString(address.ipText()), ipText);
        } catch (const net::SocketError &) {
            QVERIFY(ipText.isEmpty());
        }
        QCOMPARE(asked, 0); // literals and brackets never reach the resolver
    }

    void namesResolveOverBothFamiliesFirstTaken()
    {
        in6_addr six{};
        ::inet_pton(AF_INET6, "2001:db8::5", &six);
        // Offers the IPv6 address ahead of the IPv4 one. Nothing is sent to either, so they need
        // not be reachable.
        const net::HostLookup lookup = [&](const std::string &name) {
            net::LookupResult result;
            if (name == "both")
                result.anyFamily = {net::SocketAddress(six, 0),
                                    net::SocketAddress(net::Ipv4Address{{10, 0, 0, 1}}, 0)};
            return result;
        };
        QCOMPARE(net::resolveHostAnyFamily("both", lookup).ipText(), std::string("2001:db8::5"));
        // The system's own answer for localhost, with only lo up: some address.
        QVERIFY(net::resolveHostAnyFamily("localhost").hasAddress());
        // Systems differ in the names their hosts file gives to the loopback addresses, so an
        // answer for either name is enough.
        QVERIFY(!net::systemLookupAnyFamily("ip6-localhost").anyFamily.empty()
                || !net::systemLookupAnyFamily("localhost").anyFamily.empty());
    }

    // Two kinds of failure are kept apart: EINVAL when the part before the @ is no multicast
    // address, ENODEV when that part is fine but the interface is not.
    void badGroupsAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error");
        // clang-format off
        QTest::newRow("unicast") << "10.1.2.3" << EINVAL;
        QTest::newRow("IPv6 unicast") << "::1" << EINVAL;
        QTest::newRow("not an address") << "group" << EINVAL;
        QTest::newRow("empty") << "" << EINVAL;
        QTest::newRow("unknown interface") << "239.1.2.3@nosuchif0" << ENODEV;
        // The system's calls take index 0 as no interface chosen. Written out it is refused, so it
        // cannot quietly become a join on an interface of the system's choice.
        QTest::newRow("interface 0") << "239.1.2.3@0" << ENODEV;
        // An @ with nothing after it is an error too, unlike text without an @, which groupsRead()
        // accepts.
        QTest::newRow("no interface") << "239.1.2.3@" << ENODEV;
        // clang-format on
    }
    void badGroupsAreRefused()
    {
        QFETCH(QString, text);
        QFETCH(int, error);
        QCOMPARE(errorOf([&] { net::multicastGroupFromText(text.toStdString()); }), error);
    }

    void groupsRead()
    {
        const net::MulticastGroup v4 = net::multicastGroupFromText("239.1.2.3@lo");
        QCOMPARE(v4.interface, ::if_nametoindex("lo"));
        QCOMPARE(v4.text(), std::string("239.1.2.3@lo"));
        // The text is brought to one form: the brackets go and index 1 becomes lo. Without an
        // interface, as in the next check, no @ is written.
        const net::MulticastGroup v6 = net::multicastGroupFromText("[ff15::7]@1");
        QCOMPARE(v6.text(), std::string("ff15::7@lo"));
        QCOMPARE(net::multicastGroupFromText("ff15::7").text(), std::string("ff15::7"));
        // An IPv4-mapped group is the IPv4 group.
        QCOMPARE(net::multicastGroupFromText("::ffff:239.1.2.3").group,
                 net::multicastGroupFromText("239.1.2.3").group);
    }

    void joinTwiceAndLeaveNeverJoinedAreRefused()
    {
        // A dual-stack socket, as it has to hold an IPv4 and an IPv6 membership side by side.
        net::FileDescriptor socket = net::openBoundUdpSocket(0, 4096, {true, {}});
        const net::MulticastGroup group = net::multicastGroupFromText("239.1.2.3@lo");
        const net::MulticastGroup group6 = net::multicastGroupFromText("ff15::7@lo");
        net::joinGroup(socket.get(), group);
        net::joinGroup(socket.get(), group6);
        // The system refuses a second membership of the same group on the same interface. The test
        // asks just for some error, not for a certain one.
        QVERIFY(errorOf([&] { net::joinGroup(socket.get(), group); }) != 0);
        net::leaveGroup(socket.get(), group);
        // The membership ended one line above, so this is a leave without a join. The failed
        // second join has not left a further one behind.
        QVERIFY(errorOf([&] { net::leaveGroup(socket.get(), group); }) != 0);
        // An IPv6 group on an IPv4 socket.
        net::FileDescriptor v4 = net::openBoundUdpSocket(0);
        QVERIFY(errorOf([&] { net::joinGroup(v4.get(), group6); }) != 0);
        // Nothing is read back here. The test asks that both settings go through on a dual-stack
        // socket; an exception would fail it.
        net::setMulticastSending(socket.get(), 7, false);
        net::setMulticastAll(socket.get(), false);
    }

    // One dual-stack endpoint hears an IPv6 and an IPv4 peer and answers each.
    void dualStackReceivesAndRepliesToBothFamilies()
    {
        net::UdpServer server;
        // The empty second member leaves the local address open, so that both families can reach
        // the endpoint. The plan already counts for dualStack() before the endpoint is opened.
        server.setOpeningPlan([] { return net::SocketOpening{true, {}}; });
        std::vector<Seen> seen;
        // The callback writes to seen by reference; the checks below read it once
        // runHandOversUntil() has found two entries.
        server.setOnUDPRead([&](net::UdpServer &, const net::ReceivedDatagram &datagram) {
            seen.push_back({std::string(datagram.payload), datagram.PeerIP(), datagram.PeerPort(),
                            datagram.destination.ipText()});
        });
        QVERIFY(server.dualStack());
        server.setActive(true);
        QVERIFY(server.Bindings().front().dualStack);
        const std::uint16_t port = server.boundPort();
        QVERIFY(port != 0);

        Peer six(AF_INET6);
        Peer four(AF_INET);
        // Without this check a peer that failed to bind would show up later as a missing datagram.
        QVERIFY(six.bound && four.bound);
        QVERIFY(six.sendTo(net::SocketAddress(in6addr_loopback, port), "from six"));
        QVERIFY(
            four.sendTo(net::SocketAddress(net::Ipv4Address{{127, 0, 0, 1}}, port), "from four"));
        // The peers send one after the other over loopback to one socket, so seen[0] is the IPv6
        // datagram and seen[1] the IPv4 one.
        QVERIFY(runHandOversUntil(server, [&] { return seen.size() == 2; }));
        QCOMPARE(seen[0].payload, std::string("from six"));
        QCOMPARE(seen[0].sender, std::string("::1"));
        QCOMPARE(seen[0].senderPort, six.port());
        QCOMPARE(seen[0].destination, std::string("::1"));
        // A dual-stack socket gets an IPv4 sender from the system as ::ffff:127.0.0.1. Callers are
        // to see the plain form, for the sender and for the destination.
        QCOMPARE(seen[1].sender, std::string("127.0.0.1"));
        QCOMPARE(seen[1].destination, std::string("127.0.0.1"));

        const net::SocketAddress toSix = server.send("::1", six.port(), "to six");
        QCOMPARE(toSix.ipText(), std::string("::1"));
        const net::SocketAddress toFour = server.send("127.0.0.1", four.port(), "to four");
        // The address handed back is IPv4 as well, although the socket it leaves from is
        // dual-stack.
        QCOMPARE(toFour.family(), sa_family_t(AF_INET));
        const auto atSix = six.receive();
        QVERIFY(atSix);
        QCOMPARE(atSix->first, std::string("to six"));
        // The reply comes from the port the peer wrote to, which shows that sending and receiving
        // share one socket.
        QCOMPARE(atSix->second.port(), port);
        const auto atFour = four.receive();
        QVERIFY(atFour);
        QCOMPARE(atFour->first, std::string("to four"));
        QCOMPARE(atFour->second.ipText(), std::string("127.0.0.1"));

        // The largest payload goes both ways.
        const std::string largest(65507, 'x');
        // 65,507 is 65,535 less 20 bytes of IPv4 header and 8 of UDP header.
        server.send("::1", six.port(), largest);
        const auto big = six.receive();
        QVERIFY(big);
        QCOMPARE(big->first.size(), largest.size());
    }

    // Off, the Parts: IPv6 text is a name for the IPv4 resolver.
    void ipv4EndpointRefusesIpv6Destinations()
    {
        net::UdpServer server;
        QVERIFY(!server.dualStack());
        // The endpoint was not opened before this send. The check after it makes sure that a
        // refused destination does not leave it open.
        QVERIFY(errorOf([&] { server.send("::1", 9, "x"); }) != 0);
        QVERIFY(!server.Active());
    }

    void boundLocalAddressIsWhereSendsLeaveFrom()
    {
        net::UdpServer server;
        server.setOpeningPlan([] {
            return net::SocketOpening{false,
                                      net::SocketAddress(net::Ipv4Address{{127, 0, 0, 2}}, 0)};
        });
        server.setActive(true);
        QCOMPARE(server.Bindings().front().IP, std::string("127.0.0.2"));
        Peer four(AF_INET);
        server.send("127.0.0.1", four.port(), "from two");
        const auto got = four.receive();
        QVERIFY(got);
        QCOMPARE(got->second.ipText(), std::string("127.0.0.2"));
        QCOMPARE(got->second.port(), server.boundPort());
    }

    void boundIpv6AndMappedLocalAddresses()
    {
        for (const char *text : {"::1", "127.0.0.3"}) {
            net::UdpServer server;
            server.setOpeningPlan([text] {
                return net::SocketOpening{true, net::numericAddress(text)};
            });
            server.setActive(true);
            QVERIFY(server.Active());
            QCOMPARE(server.Bindings().front().IP, std::string(text));
        }
    }

    void addressNotOwnedFailsTheOpening_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("ipv6");
        // clang-format off
        QTest::newRow("IPv4 not here") << "192.0.2.7" << false;
        QTest::newRow("IPv6 not here") << "2001:db8::7" << true;
        QTest::newRow("IPv6 on an IPv4 endpoint") << "::1" << false;
        // clang-format on
    }
    void addressNotOwnedFailsTheOpening()
    {
        QFETCH(QString, address);
        QFETCH(bool, ipv6);
        net::UdpServer server;
        // The plan refers to address and ipv6, which are declared before server and so outlive it.
        server.setOpeningPlan([&] {
            return net::SocketOpening{ipv6, net::numericAddress(address.toStdString())};
        });
        QVERIFY(errorOf([&] { server.setActive(true); }) != 0);
        QVERIFY(!server.Active());
        // A failed opening leaves nothing behind: the endpoint is not active and lists no binding.
        QVERIFY(server.Bindings().empty());
    }
};

QTEST_APPLESS_MAIN(TestReachIsolated)

#include "tst_reach_isolated.moc"
