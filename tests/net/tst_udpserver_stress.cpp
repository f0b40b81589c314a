// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "loopback.h"
#include "net/udpserver.h"

#include <QTest>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using net::UdpServer;

// Opens and closes the endpoint over and over while datagrams stream at its
// port, and checks that nothing is left behind.
class TestUdpServerStress : public QObject
{
    Q_OBJECT

private slots:
    void openCloseUnderTraffic();
};

void TestUdpServerStress::openCloseUnderTraffic()
{
    constexpr int cycles = 200;
    constexpr int sendLimit = 200000;
    const std::uint16_t port = testing::freePort();
    const int descriptorsBefore = testing::countEntries("/proc/self/fd");
    const int threadsBefore = testing::countEntries("/proc/self/task");

    std::vector<int> handled;
    int openings = 0;
    {
        UdpServer server;
        server.setDefaultPort(port);
        server.setOnUDPRead([&handled](UdpServer &, const net::ReceivedDatagram &d) {
            handled.push_back(std::stoi(std::string(d.payload)));
        });

        std::atomic<bool> quit = false;
        std::thread sender([port, &quit] {
            testing::LoopbackPeer peer;
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            for (int i = 0; i < sendLimit && !quit && std::chrono::steady_clock::now() < deadline;
                 ++i) {
                peer.sendTo(port, std::to_string(i)); // refused while closed: ignored
                if (i % 32 == 31)
                    std::this_thread::sleep_for(200us);
            }
        });

        for (int cycle = 0; cycle < cycles; ++cycle) {
            try {
                server.setActive(true);
                ++openings;
            } catch (const std::exception &) {
                break; // counted below
            }
            switch (cycle % 3) {
            case 0: // close at once
                break;
            case 1: // close with a hand-over waiting
                testing::readable(server.handOverFd(), 20ms);
                break;
            case 2: // run a few hand-overs first
                testing::runHandOversFor(server, 2ms);
                break;
            }
            server.setActive(false);
        }
        quit = true;
        sender.join();
    }

    QCOMPARE(openings, cycles); // the port is free again as soon as a close returns
    QVERIFY(!handled.empty());
    for (std::size_t i = 1; i < handled.size(); ++i)
        QVERIFY2(handled[i] > handled[i - 1], "a datagram handled twice or out of order");
    QCOMPARE(testing::countEntries("/proc/self/fd"), descriptorsBefore);
    QCOMPARE(testing::countEntries("/proc/self/task"), threadsBefore);
}

QTEST_APPLESS_MAIN(TestUdpServerStress)
#include "tst_udpserver_stress.moc"
