// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The per-sender limit of the automatic replies, on a clock the test sets.
#include "core/senderratelimit.h"

#include <QTest>

namespace {

std::string address(std::size_t number)
{
    return "10." + std::to_string(number >> 16 & 0xff) + '.' + std::to_string(number >> 8 & 0xff)
        + '.' + std::to_string(number & 0xff);
}

// How many of tries from one sender at nowMs pass.
int admitted(SenderRateLimit &limit, const std::string &from, int tries, qint64 nowMs)
{
    int passed = 0;
    for (int i = 0; i < tries; ++i)
        passed += limit.admit(from, nowMs) ? 1 : 0;
    return passed;
}

} // namespace

class TestSenderRateLimit : public QObject
{
    Q_OBJECT

private slots:
    void eachSenderHasItsSecond()
    {
        SenderRateLimit limit(3);
        QCOMPARE(admitted(limit, "a", 5, 0), 3);
        QCOMPARE(admitted(limit, "b", 1, 10), 1);
        QCOMPARE(admitted(limit, "a", 1, 999), 0);
        QCOMPARE(admitted(limit, "a", 5, 1000), 3);
        QCOMPARE(admitted(limit, "b", 5, 1000), 2);
    }

    // Every place is taken by a sender of this very second: a new sender
    // still passes, in the place of the one seen longest ago.
    void newSendersNeverKeepANewSenderOut()
    {
        SenderRateLimit limit(1);
        for (std::size_t i = 0; i < 3 * SenderRateLimit::MostSenders; ++i)
            QVERIFY(limit.admit(address(i), qint64(i / 1000)));
        QVERIFY(limit.admit("newcomer", 5));
        QVERIFY(!limit.admit("newcomer", 6));
    }

    // A sender that keeps sending stays known however many new senders pass
    // between its datagrams; one that fell silent for as many is forgotten.
    void aBusySenderStaysHeldToItsRate()
    {
        SenderRateLimit limit(2);
        QCOMPARE(admitted(limit, "busy", 2, 0), 2);
        QCOMPARE(admitted(limit, "quiet", 2, 0), 2);
        std::size_t next = 0;
        for (int round = 0; round < 4; ++round) {
            for (std::size_t i = 0; i < SenderRateLimit::MostSenders / 2; ++i)
                QVERIFY(limit.admit(address(next++), 100));
            QCOMPARE(admitted(limit, "busy", 1, 100), 0);
        }
        QCOMPARE(admitted(limit, "quiet", 2, 100), 2);
    }
};

QTEST_GUILESS_MAIN(TestSenderRateLimit)

#include "tst_senderratelimit.moc"
