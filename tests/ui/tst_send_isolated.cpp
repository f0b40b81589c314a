// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Runs in a network namespace of its own: these sends aim beyond loopback.
#include "windowtestmain.h"
#include "boxwatcher.h"
#include "formfixture.h"

class TestSendIsolated : public QObject
{
    Q_OBJECT

private slots:
    void unknownNameFailsAndLeavesEndpointClosed()
    {
        auto form = makeForm();
        BoxWatcher boxes;
        form->peerAddressEdit->setText(QStringLiteral("no-such-host.invalid"));
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
        QVERIFY(!form->features().endpoint.Active());
    }

    void notAnAddressGoesToLookup_data()
    {
        QTest::addColumn<QString>("host");
        // clang-format off
        QTest::newRow("part above 255") << "192.168.1.256";
        QTest::newRow("three parts") << "1.2.3";
        QTest::newRow("five parts") << "1.2.3.4.5";
        // clang-format on
    }
    void notAnAddressGoesToLookup()
    {
        QFETCH(QString, host);
        auto form = makeForm();
        BoxWatcher boxes;
        form->peerAddressEdit->setText(host);
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
        // The resolver may still read a shorthand such as 1.2.3 as an
        // address; with nothing but loopback here, the send fails either way.
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
    }

    void broadcastFailsAndLeavesEndpointOpen()
    {
        auto form = makeForm();
        BoxWatcher boxes;
        form->peerAddressEdit->setText(QStringLiteral("255.255.255.255"));
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
        QVERIFY(form->features().endpoint.Active());
        QCOMPARE(form->peerAddressEdit->text(), QStringLiteral("255.255.255.255"));
    }
};

TAMSEL_WINDOW_TEST_MAIN(TestSendIsolated)

#include "tst_send_isolated.moc"
