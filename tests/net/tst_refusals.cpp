// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "loopback.h"
#include "net/refusal.h"
#include "net/udpserver.h"

#include <QTest>

#include <netinet/icmp6.h>
#include <netinet/ip_icmp.h>

#include <string>
#include <vector>

using namespace testing;
using net::Refusal;
using net::Unreachable;

// QTest keeps the columns of a data table as meta types, so the optional has to be declared before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(std::optional<net::Unreachable>)

namespace {

// An endpoint open on a port of the system's choosing, IPv4 or dual-stack.
std::unique_ptr<net::UdpServer> openEndpoint(bool dualStack = false)
{
    auto server = std::make_unique<net::UdpServer>();
    // The lambda is kept by the server and runs after this point, so dualStack is captured by
    // value; a reference would dangle once the function has returned.
    server->setOpeningPlan([dualStack] { return net::SocketOpening{dualStack, {}}; });
    server->setActive(true);
    return server;
}

// The refusal comes back some time after the send, so the counter is waited for before the list is
// taken. A wait that runs out is not reported here; the caller sees it in the list or in the
// counters.
std::vector<Refusal> refusalsOf(net::UdpServer &server, std::uint64_t count)
{
    runHandOversUntil(server, [&] { return server.counters().refused >= count; });
    std::vector<Refusal> refusals;
    server.takeRefusals(refusals);
    return refusals;
}

} // namespace

// The first test checks how an ICMP error is read, without a socket. The others send to closed
// ports on loopback and check two things: that refusals are counted and listed apart from send
// failures and receive errors, and that they cost no datagram to another peer.
class TestRefusals : public QObject
{
    Q_OBJECT

private slots:
    void icmpErrorsTell_data()
    {
        QTest::addColumn<int>("origin");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<std::optional<Unreachable>>("told");
        const auto none = std::optional<Unreachable>();
        // clang-format off
        QTest::newRow("port") << int(SO_EE_ORIGIN_ICMP) << int(ICMP_DEST_UNREACH) << int(ICMP_PORT_UNREACH) << std::optional(Unreachable::Port);
        QTest::newRow("host") << int(SO_EE_ORIGIN_ICMP) << int(ICMP_DEST_UNREACH) << int(ICMP_HOST_UNREACH) << std::optional(Unreachable::Host);
        QTest::newRow("net") << int(SO_EE_ORIGIN_ICMP) << int(ICMP_DEST_UNREACH) << int(ICMP_NET_UNREACH) << std::optional(Unreachable::Network);
        // This has the same type as the three rows above but speaks of the packet's size, not of a
        // peer out of reach, so the type alone does not decide.
        QTest::newRow("needs fragmenting") << int(SO_EE_ORIGIN_ICMP) << int(ICMP_DEST_UNREACH) << int(ICMP_FRAG_NEEDED) << none;
        QTest::newRow("time exceeded") << int(SO_EE_ORIGIN_ICMP) << int(ICMP_TIME_EXCEEDED) << 0 << none;
        // The numbers differ between the families, so the origin has to be looked at first: code 4
        // of an unreachable message is a closed port in ICMPv6 but a needed fragmentation in ICMP.
        QTest::newRow("v6 port") << int(SO_EE_ORIGIN_ICMP6) << int(ICMP6_DST_UNREACH) << int(ICMP6_DST_UNREACH_NOPORT) << std::optional(Unreachable::Port);
        QTest::newRow("v6 address") << int(SO_EE_ORIGIN_ICMP6) << int(ICMP6_DST_UNREACH) << int(ICMP6_DST_UNREACH_ADDR) << std::optional(Unreachable::Host);
        QTest::newRow("v6 no route") << int(SO_EE_ORIGIN_ICMP6) << int(ICMP6_DST_UNREACH) << int(ICMP6_DST_UNREACH_NOROUTE) << std::optional(Unreachable::Network);
        QTest::newRow("v6 too big") << int(SO_EE_ORIGIN_ICMP6) << int(ICMP6_PACKET_TOO_BIG) << 0 << none;
        // An error raised on this host is not an answer from the network and tells nothing about
        // the peer.
        QTest::newRow("local") << int(SO_EE_ORIGIN_LOCAL) << 0 << 0 << none;
        // clang-format on
    }

    void icmpErrorsTell()
    {
        QFETCH(int, origin);
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(std::optional<Unreachable>, told);
        // Starts from zeros, so the three fields set below are the whole input.
        sock_extended_err error{};
        error.ee_origin = std::uint8_t(origin);
        error.ee_type = std::uint8_t(type);
        error.ee_code = std::uint8_t(code);
        QCOMPARE(net::unreachableOf(error), told);
    }

    void closedPortCountsOneRefusal_data()
    {
        QTest::addColumn<bool>("dualStack");
        QTest::addColumn<QString>("host");
        QTest::newRow("IPv4") << false << QStringLiteral("127.0.0.1");
        // An IPv4 peer behind a dual-stack socket is refused by ICMP and not by ICMPv6, so the
        // origin cannot be guessed from the kind of endpoint.
        QTest::newRow("dual-stack, IPv4 peer") << true << QStringLiteral("127.0.0.1");
        QTest::newRow("dual-stack, IPv6 peer") << true << QStringLiteral("::1");
    }

    void closedPortCountsOneRefusal()
    {
        QFETCH(bool, dualStack);
        QFETCH(QString, host);
        auto server = openEndpoint(dualStack);
        // Nobody may listen on this port while the test runs, or the refusal would not come.
        const std::uint16_t closed = freePort();
        const net::SocketAddress to = server->send(host.toStdString(), closed, "x");
        const std::vector<Refusal> refusals = refusalsOf(*server, 1);
        QCOMPARE(refusals.size(), 1u);
        // The refusal must name the destination in the same form that send() gave back, so that
        // the two can be matched, and it carries a count of 1.
        QCOMPARE(refusals[0], (Refusal{to, Unreachable::Port, 1}));
        const net::EndpointCounters counters = server->counters();
        QCOMPARE(counters.refused, 1u);
        // The datagram did leave, so it counts as sent and not as a send failure. The refusal is
        // no received datagram either, hence the zero below.
        QCOMPARE(counters.sent, 1u);
        QCOMPARE(counters.sendFailures, 0u);
        QCOMPARE(counters.receiveErrors, 0u);
        QCOMPARE(counters.datagramsAccounted(), 0u);
    }

    // The system fails the send after a refusal for it; it goes all the same.
    void goodPeerRightAfterARefusalGetsEachDatagram()
    {
        auto server = openEndpoint();
        LoopbackPeer peer;
        const std::uint16_t closed = freePort();
        constexpr int rounds = 20;
        for (int i = 0; i < rounds; ++i) {
            // The refused send comes right before the good one, so its error may be waiting on the
            // socket when the good one is made.
            server->send("127.0.0.1", closed, "refused");
            server->send("127.0.0.1", peer.port(), std::to_string(i));
        }
        // The datagrams have waited in the peer's queue. Receive i has to hold the number i, which
        // shows a lost, repeated or reordered one at once.
        for (int i = 0; i < rounds; ++i) {
            const auto got = peer.receive();
            QVERIFY(got);
            QCOMPARE(got->data, std::to_string(i));
        }
        // Called for its wait; the counters below would otherwise be read while refusals are still
        // coming in.
        refusalsOf(*server, rounds);
        const net::EndpointCounters counters = server->counters();
        QCOMPARE(counters.refused, std::uint64_t(rounds));
        // Two sends a round, 40 in all. A send repeated after a refusal must not be counted twice.
        QCOMPARE(counters.sent, std::uint64_t(2 * rounds));
        QCOMPARE(counters.sendFailures, 0u);
        QCOMPARE(counters.receiveErrors, 0u);
    }

    // A load to a closed port loses none of its own datagrams to the
    // refusals, and the sends beside it none either.
    void loadToAClosedPortCostsNothing()
    {
        auto server = openEndpoint();
        LoopbackPeer peer;
        net::LoadPlan plan;
        plan.perSecond = 0;
        plan.count = 2000;
        // The load is started first, so that the sends to the good peer fall among its refusals.
        server->startLoad("127.0.0.1", freePort(), plan);
        constexpr int beside = 50;
        for (int i = 0; i < beside; ++i)
            server->send("127.0.0.1", peer.port(), "beside");
        for (int i = 0; i < beside; ++i)
            QVERIFY(peer.receive());
        // The load has to end before its numbers are read, as they change while it runs.
        QVERIFY(runHandOversUntil(*server, [&] { return !server->loadProgress().running; }));
        const net::LoadProgress load = server->loadProgress();
        QCOMPARE(load.sent, plan.count);
        QCOMPARE(load.failures, 0u);
        // A second wait, since refusals for the last datagrams can come in after the load has
        // stopped. All 2000 have to be told, none lost among the many.
        QVERIFY(
            runHandOversUntil(*server, [&] { return server->counters().refused == plan.count; }));
        const net::EndpointCounters counters = server->counters();
        QCOMPARE(counters.sendFailures, 0u);
        QCOMPARE(counters.receiveErrors, 0u);
    }

    // What is still queued when the endpoint closes counts too.
    void closingTakesWhatIsQueued()
    {
        auto server = openEndpoint();
        const std::uint16_t closed = freePort();
        server->send("127.0.0.1", closed, "x");
        // Closed right after the send, without a wait for the refusal. The socket's queued errors
        // are lost once it is closed, so they have to be read before that.
        server->setActive(false);
        QVERIFY(runHandOversUntil(*server, [&] { return server->counters().refused == 1; }));
        std::vector<Refusal> refusals;
        // Counters and refusals can still be fetched from an endpoint that is no longer active.
        server->takeRefusals(refusals);
        QCOMPARE(refusals.size(), 1u);
    }
};

QTEST_APPLESS_MAIN(TestRefusals)
#include "tst_refusals.moc"
