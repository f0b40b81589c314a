// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/socketaddress.h"

#include <QTest>

#include <arpa/inet.h>
#include <net/if.h>

#include <cstring>
#include <string>

using net::Ipv4Address;
using net::SocketAddress;

namespace {

// The address as the system would hand it over, from its text.
sockaddr_storage systemAddress(const QByteArray &text, std::uint16_t port, std::uint32_t scopeId)
{
    // Zeroed in full, because textForms compares the bytes of the whole sockaddr: padding left
    // unset would make equal addresses differ.
    sockaddr_storage storage{};
    if (text.contains(':')) {
        auto &v6 = reinterpret_cast<sockaddr_in6 &>(storage);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        // Only this branch uses scopeId; an IPv4 sockaddr has no field for it.
        v6.sin6_scope_id = scopeId;
        // A mistyped row ends the program here instead of being tested as the all-zero address.
        if (::inet_pton(AF_INET6, text.constData(), &v6.sin6_addr) != 1)
            qFatal("not an IPv6 address: %s", text.constData());
    } else {
        auto &v4 = reinterpret_cast<sockaddr_in &>(storage);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        if (::inet_pton(AF_INET, text.constData(), &v4.sin_addr) != 1)
            qFatal("not an IPv4 address: %s", text.constData());
    }
    return storage;
}

// What follows the '%' of an address scoped to interface index.
QByteArray scopeText(std::uint32_t index)
{
    char name[IF_NAMESIZE];
    // Interface names differ between machines, so the expected text is looked up when the test
    // runs. Without an interface of that index, the decimal index stands in its place.
    return ::if_indextoname(index, name) ? QByteArray(name) : QByteArray::number(index);
}

} // namespace

// Most tests take an address in the system's form, turn it into a SocketAddress and read it back
// through the accessors; others start from parts or from no address at all. The data-driven pairs
// get their sockaddr from systemAddress, so their rows need only text.
class TestSocketAddress : public QObject
{
    Q_OBJECT

private slots:
    void textForms_data();
    void textForms();
    void noAddress();
    void shortOrForeignSockaddrIsNoAddress();
    void madeFromParts();
    void portCanBeSet();
    void multicastRanges_data();
    void multicastRanges();
};

// A row gives the address as written, then the text SocketAddress should produce. The ipv4 column
// serves twice: its text is compared when present, and its being empty says that isIpv4 and ipv4
// must deny an IPv4 address.
void TestSocketAddress::textForms_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<uint>("scopeId");
    QTest::addColumn<QByteArray>("ipText");
    QTest::addColumn<QByteArray>("ipv4"); // dotted form; empty when not IPv4

    const QByteArray linkLocal = "fe80::1%" + scopeText(1);
    // clang-format off
    QTest::newRow("IPv4") << QByteArray("127.0.0.1") << 8888 << 0u << QByteArray("127.0.0.1") << QByteArray("127.0.0.1");
    QTest::newRow("IPv4, no leading zeros") << QByteArray("10.0.20.3") << 1 << 0u << QByteArray("10.0.20.3") << QByteArray("10.0.20.3");
    QTest::newRow("IPv4 any") << QByteArray("0.0.0.0") << 0 << 0u << QByteArray("0.0.0.0") << QByteArray("0.0.0.0");
    QTest::newRow("IPv4 all ones") << QByteArray("255.255.255.255") << 65535 << 0u << QByteArray("255.255.255.255") << QByteArray("255.255.255.255");
    QTest::newRow("IPv6 loopback") << QByteArray("::1") << 8888 << 0u << QByteArray("::1") << QByteArray();
    QTest::newRow("IPv6 any") << QByteArray("::") << 0 << 0u << QByteArray("::") << QByteArray();
    QTest::newRow("IPv6 lower case") << QByteArray("2001:DB8::ABCD") << 40000 << 0u << QByteArray("2001:db8::abcd") << QByteArray();
    // Two runs of two zero fields tie, and the first one is shortened: 2001:db8::1:0:0:1, not
    // 2001:db8:0:0:1::1.
    QTest::newRow("IPv6 first longest run of zeros") << QByteArray("2001:db8:0:0:1:0:0:1") << 7 << 0u << QByteArray("2001:db8::1:0:0:1") << QByteArray();
    // Here the later run has three zero fields against two, so length wins over position.
    QTest::newRow("IPv6 longest run of zeros") << QByteArray("2001:0:0:1:0:0:0:1") << 7 << 0u << QByteArray("2001:0:0:1::1") << QByteArray();
    // A single zero field stays "0"; "::" is kept for runs of two or more.
    QTest::newRow("IPv6 one zero field kept") << QByteArray("2001:db8:0:1:1:1:1:1") << 7 << 0u << QByteArray("2001:db8:0:1:1:1:1:1") << QByteArray();
    QTest::newRow("IPv6 leading zeros dropped") << QByteArray("2001:0db8:00a0::0001") << 7 << 0u << QByteArray("2001:db8:a0::1") << QByteArray();
    // The mapped forms read as plain IPv4 in text, while textForms still expects the family to be
    // AF_INET6, as given.
    QTest::newRow("IPv4-mapped") << QByteArray("::ffff:127.0.0.1") << 5000 << 0u << QByteArray("127.0.0.1") << QByteArray("127.0.0.1");
    // The last two fields hold the bytes c0 a8 01 05, which are 192.168.1.5.
    QTest::newRow("IPv4-mapped, hex form") << QByteArray("::ffff:c0a8:105") << 5000 << 0u << QByteArray("192.168.1.5") << QByteArray("192.168.1.5");
    QTest::newRow("scoped link-local") << QByteArray("fe80::1") << 8888 << 1u << linkLocal << QByteArray();
    // An index no interface is expected to have, so the number itself follows the '%'.
    QTest::newRow("scope without an interface") << QByteArray("fe80::1") << 8888 << 4000000000u << QByteArray("fe80::1%4000000000") << QByteArray();
    // clang-format on
}

void TestSocketAddress::textForms()
{
    QFETCH(QByteArray, address);
    QFETCH(int, port);
    QFETCH(uint, scopeId);
    QFETCH(QByteArray, ipText);
    QFETCH(QByteArray, ipv4);

    const sockaddr_storage given = systemAddress(address, std::uint16_t(port), scopeId);
    const SocketAddress made =
        SocketAddress::fromSockaddr(reinterpret_cast<const sockaddr *>(&given), sizeof given);

    QVERIFY(made.hasAddress());
    // Compared with the given family rather than derived from isIpv4, since a mapped address is
    // IPv4 by text but AF_INET6 by sockaddr.
    QCOMPARE(made.family(), given.ss_family);
    QCOMPARE(QByteArray::fromStdString(made.ipText()), ipText);
    QCOMPARE(made.port(), std::uint16_t(port));
    QCOMPARE(made.scopeId(), std::uint32_t(scopeId));
    QCOMPARE(made.isIpv4(), !ipv4.isEmpty());
    QCOMPARE(made.ipv4().has_value(), !ipv4.isEmpty());
    // The presence of the value has been checked just above; this guard keeps IPv6 rows from
    // reading an empty optional.
    if (made.ipv4())
        QCOMPARE(QByteArray::fromStdString(made.ipv4()->toString()), ipv4);

    // Back to a sockaddr, the same as given.
    const socklen_t length = made.sockaddrLength();
    // The length is that of the family's own structure, not of sockaddr_storage, as calls such as
    // bind and sendto expect it.
    QCOMPARE(length,
             socklen_t(given.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6)));
    // Covers port, scope and padding at once, which works because systemAddress starts from zeroed
    // storage.
    QCOMPARE(std::memcmp(made.sockaddrData(), &given, length), 0);
    QVERIFY(SocketAddress::fromSockaddr(made.sockaddrData(), length) == made);
}

void TestSocketAddress::noAddress()
{
    const SocketAddress none;
    QVERIFY(!none.hasAddress());
    QCOMPARE(none.family(), sa_family_t(AF_UNSPEC));
    QVERIFY(!none.isIpv4());
    QVERIFY(!none.ipv4());
    QCOMPARE(none.port(), 0);
    QCOMPARE(none.scopeId(), 0u);
    QCOMPARE(none.ipText(), std::string());
    QCOMPARE(none.sockaddrLength(), socklen_t(0));
    QVERIFY(none == SocketAddress());
    QVERIFY(!(none == SocketAddress(Ipv4Address{}, 0)));
}

void TestSocketAddress::shortOrForeignSockaddrIsNoAddress()
{
    const sockaddr_storage v4 = systemAddress("127.0.0.1", 1, 0);
    const sockaddr_storage v6 = systemAddress("::1", 1, 0);
    const auto *v4Data = reinterpret_cast<const sockaddr *>(&v4);
    const auto *v6Data = reinterpret_cast<const sockaddr *>(&v6);
    // One byte less than the family's structure must be refused, or fields past the end of the
    // given data would be read.
    QVERIFY(!SocketAddress::fromSockaddr(v4Data, sizeof(sockaddr_in) - 1).hasAddress());
    QVERIFY(!SocketAddress::fromSockaddr(v6Data, sizeof(sockaddr_in6) - 1).hasAddress());
    // The length is plausible here, so only a check of the pointer itself can refuse it.
    QVERIFY(!SocketAddress::fromSockaddr(nullptr, sizeof v4).hasAddress());

    // Long enough for either family, so it is the family alone that rules this one out.
    sockaddr_storage local{};
    local.ss_family = AF_UNIX;
    QVERIFY(!SocketAddress::fromSockaddr(reinterpret_cast<const sockaddr *>(&local), sizeof local)
                 .hasAddress());
}

void TestSocketAddress::madeFromParts()
{
    const SocketAddress v4(Ipv4Address{{127, 0, 0, 1}}, 8888);
    QCOMPARE(v4.family(), sa_family_t(AF_INET));
    QCOMPARE(v4.ipText(), std::string("127.0.0.1"));
    QCOMPARE(v4.port(), 8888);
    // Equality needs both parts to match: the next two lines change first the port, then the last
    // byte of the address.
    QVERIFY(v4 == SocketAddress(Ipv4Address{{127, 0, 0, 1}}, 8888));
    QVERIFY(!(v4 == SocketAddress(Ipv4Address{{127, 0, 0, 1}}, 8889)));
    QVERIFY(!(v4 == SocketAddress(Ipv4Address{{127, 0, 0, 2}}, 8888)));

    const SocketAddress v6(in6addr_loopback, 9, 3);
    QCOMPARE(v6.family(), sa_family_t(AF_INET6));
    QCOMPARE(v6.port(), 9);
    QCOMPARE(v6.scopeId(), 3u);
    // For IPv6 the scope counts as well: the same address and port on interface 4 is another
    // address than on interface 3.
    QVERIFY(!(v6 == SocketAddress(in6addr_loopback, 9, 4)));
    QVERIFY(v6 == SocketAddress(in6addr_loopback, 9, 3));
}

void TestSocketAddress::portCanBeSet()
{
    SocketAddress v4(Ipv4Address{{127, 0, 0, 1}}, 1);
    v4.setPort(65535);
    QCOMPARE(v4.port(), 65535);
    SocketAddress v6(in6addr_loopback, 1);
    v6.setPort(2);
    QCOMPARE(v6.port(), 2);
    SocketAddress none;
    // With no address there is nothing to hold a port, so setting one is ignored and does not turn
    // the object into an address.
    none.setPort(3);
    QVERIFY(!none.hasAddress());
    QCOMPARE(none.port(), 0);
}

// The IPv4 rows stand on both sides of each limit: the first byte must be 224 to 239, so 223 and
// 240 fall outside.
void TestSocketAddress::multicastRanges_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("multicast");
    // clang-format off
    QTest::newRow("IPv4 lowest") << QByteArray("224.0.0.0") << true;
    QTest::newRow("IPv4 highest") << QByteArray("239.255.255.255") << true;
    QTest::newRow("IPv4 below") << QByteArray("223.255.255.255") << false;
    QTest::newRow("IPv4 above") << QByteArray("240.0.0.0") << false;
    QTest::newRow("IPv4 broadcast") << QByteArray("255.255.255.255") << false;
    // A mapped address must be judged by the IPv4 address inside it. Its own first byte is 0, not
    // the ff that marks an IPv6 group.
    QTest::newRow("IPv4-mapped group") << QByteArray("::ffff:239.1.2.3") << true;
    QTest::newRow("IPv4-mapped unicast") << QByteArray("::ffff:10.1.2.3") << false;
    QTest::newRow("IPv6 group") << QByteArray("ff02::1") << true;
    QTest::newRow("IPv6 unicast") << QByteArray("fe80::1") << false;
    // clang-format on
}

void TestSocketAddress::multicastRanges()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, multicast);
    const sockaddr_storage given = systemAddress(address, 9, 0);
    QCOMPARE(SocketAddress::fromSockaddr(reinterpret_cast<const sockaddr *>(&given), sizeof given)
                 .isMulticast(),
             multicast);
}

QTEST_APPLESS_MAIN(TestSocketAddress)
#include "tst_socketaddress.moc"
