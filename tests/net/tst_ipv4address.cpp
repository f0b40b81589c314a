// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/ipv4address.h"

#include <QByteArray>
#include <QTest>

#include <string_view>

// Checks which host texts net::addressFromText turns into an IPv4 address without a name look-up.
// A row pairs the host with the dotted form expected back, and an empty form means that no address
// may result. The parts follow the same number syntax as net::integerFromText, with 0 to 255 as
// the added limit.
class TestIpv4Address : public QObject
{
    Q_OBJECT

private slots:
    void addressFromText_data();
    void addressFromText();
};

void TestIpv4Address::addressFromText_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("expected"); // Dotted form; empty when no address.

    // The local host name, in any letter case.
    // clang-format off
    QTest::newRow("LOCALHOST") << QByteArray("LOCALHOST") << QByteArray("127.0.0.1");
    QTest::newRow("localhost") << QByteArray("localhost") << QByteArray("127.0.0.1");
    QTest::newRow("LocalHost") << QByteArray("LocalHost") << QByteArray("127.0.0.1");
    // Spaces may lead a numeric part, as in a later row, but not the name.
    QTest::newRow("localhost with a space") << QByteArray(" localhost") << QByteArray();
    QTest::newRow("localhost with a dot") << QByteArray("localhost.") << QByteArray();
    QTest::newRow("localhosts") << QByteArray("localhosts") << QByteArray();
    // The literal is split because a hex escape takes in every hex digit that follows, and the c
    // of "calhost" is one.
    QTest::newRow("localhost with a non-ASCII letter") << QByteArray("l\xD3" "calhost") << QByteArray();

    // Four parts, each read as an integer from 0 to 255.
    QTest::newRow("dotted") << QByteArray("192.168.1.255") << QByteArray("192.168.1.255");
    QTest::newRow("all zero") << QByteArray("0.0.0.0") << QByteArray("0.0.0.0");
    QTest::newRow("loopback") << QByteArray("127.0.0.1") << QByteArray("127.0.0.1");
    QTest::newRow("order kept") << QByteArray("1.2.3.4") << QByteArray("1.2.3.4");
    // Read as octal, 010 would give 8; the expected part is 10.
    QTest::newRow("leading zero is not octal") << QByteArray("010.0.0.1") << QByteArray("10.0.0.1");
    QTest::newRow("hex part") << QByteArray("0x7F.0.0.1") << QByteArray("127.0.0.1");
    // Part by part: $FF is 255, x10 is 16, X0a is 10 and 0X1 is 1.
    QTest::newRow("every hex prefix") << QByteArray("$FF.x10.X0a.0X1") << QByteArray("255.16.10.1");
    QTest::newRow("leading spaces in parts") << QByteArray(" 1. 2. 3. 4") << QByteArray("1.2.3.4");
    QTest::newRow("signed parts") << QByteArray("+1.2.3.-0") << QByteArray("1.2.3.0");
    QTest::newRow("broadcast") << QByteArray("255.255.255.255") << QByteArray("255.255.255.255");

    // Anything else is left to the name look-up.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("three parts") << QByteArray("1.2.3") << QByteArray();
    QTest::newRow("five parts") << QByteArray("1.2.3.4.5") << QByteArray();
    QTest::newRow("trailing dot") << QByteArray("1.2.3.4.") << QByteArray();
    QTest::newRow("empty part") << QByteArray("1..3.4") << QByteArray();
    QTest::newRow("part above 255") << QByteArray("192.168.1.256") << QByteArray();
    QTest::newRow("negative part") << QByteArray("-1.0.0.0") << QByteArray();
    // The eight digits read as -1, which is below 0 and so no valid part.
    QTest::newRow("hex part reads negative") << QByteArray("$FFFFFFFF.0.0.0") << QByteArray();
    QTest::newRow("blank after the last number") << QByteArray("1.2.3.4 ") << QByteArray();
    QTest::newRow("blank after a middle number") << QByteArray("1 .2.3.4") << QByteArray();
    QTest::newRow("single number") << QByteArray("2130706433") << QByteArray();
    QTest::newRow("host name") << QByteArray("example.org") << QByteArray();
    // Three dots do make four parts, so the refusal has to come from the parts being empty.
    QTest::newRow("dots only") << QByteArray("...") << QByteArray();
    // clang-format on
}

void TestIpv4Address::addressFromText()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, expected);

    const auto address = net::addressFromText(
        std::string_view(host.constData(), static_cast<std::size_t>(host.size())));
    // Presence is compared first, so an address that should not exist fails here even though its
    // row has no dotted form to compare.
    QCOMPARE(address.has_value(), !expected.isEmpty());
    if (address)
        QCOMPARE(QByteArray::fromStdString(address->toString()), expected);
}

QTEST_APPLESS_MAIN(TestIpv4Address)
#include "tst_ipv4address.moc"
