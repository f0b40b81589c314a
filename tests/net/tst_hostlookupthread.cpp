// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "heldlookup.h"
#include "loopback.h"

#include "net/hostlookupthread.h"
#include "net/socketerror.h"

#include <QTest>

#include <stdexcept>

using namespace testing;

// Runs name look-ups through net::HostLookupThread and follows its ready descriptor, which turns
// readable once an answer or an exception can be fetched with result(). HeldLookup keeps an answer
// back until release(), so the tests decide when a look-up finishes. That also lets one of them
// destroy the lookup object while its call is still in progress.
class TestHostLookupThread : public QObject
{
    Q_OBJECT

private slots:
    void answerComesThroughTheFd()
    {
        const auto held = HeldLookup::answering({{10, 1, 2, 3}});
        net::HostLookupThread lookup(HeldLookup::function(held), "host.example");
        QVERIFY(!readable(lookup.readyFd(), std::chrono::milliseconds(20)));
        QVERIFY(!lookup.answered());
        held->release();
        QVERIFY(readable(lookup.readyFd(), std::chrono::milliseconds(5000)));
        QVERIFY(lookup.answered());
        QCOMPARE(lookup.result().addresses.at(0).toString(), std::string("10.1.2.3"));
    }

    void whatTheLookUpThrowsComesBack()
    {
        net::HostLookupThread lookup(
            [](const std::string &name) -> net::LookupResult {
                throw net::SocketError(22, "bad " + name);
            },
            "x");
        QVERIFY(readable(lookup.readyFd(), std::chrono::milliseconds(5000)));
        QVERIFY_THROWS_EXCEPTION(net::SocketError, lookup.result());
    }

    void unansweredLookupIsLeftBehind()
    {
        const auto held = HeldLookup::answering({{10, 1, 2, 3}});
        {
            net::HostLookupThread lookup(HeldLookup::function(held), "silent.example");
            // Waits until the look-up function has been entered, so the destructor at the end of
            // this block meets a running call.
            QTRY_COMPARE(held->asked(), 1);
        }
        QCOMPARE(held->answered(), 0);
        // The function outlives the lookup object and still has to finish normally.
        held->release();
        QTRY_COMPARE(held->answered(), 1);
    }
};

QTEST_GUILESS_MAIN(TestHostLookupThread)
#include "tst_hostlookupthread.moc"
