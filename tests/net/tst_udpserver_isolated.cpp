// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Runs in a network namespace of its own (only loopback up): it tries a
// broadcast and asks the system resolver about a name.
#include "net/socketerror.h"
#include "net/udpserver.h"

#include <QTest>

#include <cerrno>

using net::SocketError;
using net::UdpServer;

class TestUdpServerIsolated : public QObject
{
    Q_OBJECT

private slots:
    void broadcastIsRefusedAndLeavesEndpointOpen_data();
    void broadcastIsRefusedAndLeavesEndpointOpen();
    void unknownNameFailsBeforeOpening();
};

void TestUdpServerIsolated::broadcastIsRefusedAndLeavesEndpointOpen_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("code"); // 0: any refusal
    // The loopback's own broadcast address has a route here, so the refusal
    // comes from broadcast being off.
    // clang-format off
    QTest::newRow("loopback broadcast") << "127.255.255.255" << EACCES;
    // With only loopback up there is no route to the limited broadcast
    // address, so the system may refuse it for that reason first.
    QTest::newRow("limited broadcast") << "255.255.255.255" << 0;
    // clang-format on
}

void TestUdpServerIsolated::broadcastIsRefusedAndLeavesEndpointOpen()
{
    QFETCH(QString, host);
    QFETCH(int, code);
    UdpServer server;
    try {
        server.send(host.toStdString(), 9, "broadcast");
        QFAIL("a broadcast went out with broadcast off");
    } catch (const SocketError &error) {
        if (code != 0)
            QCOMPARE(error.code(), code);
    }
    QVERIFY(server.Active()); // opened by the send, which failed after that
    QCOMPARE(server.Bindings().size(), 1u);
}

void TestUdpServerIsolated::unknownNameFailsBeforeOpening()
{
    UdpServer server;
    QVERIFY_THROWS_EXCEPTION(SocketError, server.send("no-such-host.invalid", 9, "x"));
    QVERIFY(!server.Active());
    QVERIFY(server.Bindings().empty());
}

QTEST_APPLESS_MAIN(TestUdpServerIsolated)
#include "tst_udpserver_isolated.moc"
