// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The system's own resolver asking a name server that never answers (see
// silentresolver.sh): the window logs what arrives while 发送 waits, and the
// send then fails once; a window whose own address waits on that server
// appears before the answer and reports the failure when it comes.
#include "windowtestmain.h"
#include "boxwatcher.h"
#include "formfixture.h"
#include "loopback.h"

#include "core/hostlookupwait.h"

#include <QFile>
#include <QTimer>

using namespace testing;

class TestSilentResolver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QFile conf(QStringLiteral("/etc/resolv.conf"));
        if (!conf.open(QIODevice::ReadOnly)
            || !conf.readAll().startsWith("nameserver 127.0.0.1\noptions timeout:2"))
            QSKIP("needs silentresolver.sh around it");
        QVERIFY(m_nameServer.bound());
    }

    void sendWaitsWhileArrivalsAreLogged();
    void windowAppearsBeforeASilentResolverAnswers();

private:
    LoopbackPeer m_nameServer{53};
};

void TestSilentResolver::sendWaitsWhileArrivalsAreLogged()
{
    const auto form = makeForm();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const std::uint16_t port = startOnSystemPort(*form);
    QVERIFY(port != 0);
    const LoopbackPeer receiver;
    const LoopbackPeer other;
    form->peerAddressEdit->setText(QStringLiteral("silent.example"));
    form->peerPortEdit->setText(QString::number(receiver.port()));
    form->sendBox->setPlainText(QStringLiteral("query"));

    bool sent = false;
    bool loggedWhileWaiting = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (!HostLookupWait::outstanding())
            return;
        if (!sent)
            sent = other.sendTo(port, "arrived meanwhile");
        if (form->receiveLog->toPlainText().contains(QStringLiteral("arrived meanwhile")))
            loggedWhileWaiting = true;
    });
    poll.start(5);
    BoxWatcher boxes;
    click(form->sendButton);
    poll.stop();

    QVERIFY(readable(m_nameServer.fd(), std::chrono::milliseconds(0))); // it was asked
    QVERIFY(loggedWhileWaiting);
    QTRY_COMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
    QVERIFY(!receiver.receive(std::chrono::milliseconds(50)));

    // A later send by address goes out as it is.
    form->peerAddressEdit->setText(QStringLiteral("127.0.0.1"));
    click(form->sendButton);
    const auto got = receiver.receive();
    QVERIFY(got);
    QCOMPARE(got->data, std::string("query"));
    QCOMPARE(boxes.seen.size(), 1);
}

void TestSilentResolver::windowAppearsBeforeASilentResolverAnswers()
{
    bool windowShownUnderBox = false;
    const BoxWatcher boxes([&] {
        for (const QWidget *widget : QApplication::topLevelWidgets())
            windowShownUnderBox |= qobject_cast<const MainWindow *>(widget) && widget->isVisible();
    });
    // This host's own name is in /etc/hosts; a name only the server knows
    // stands in for it.
    const TestWindow form([](const std::string &) { return net::systemLookup("silent.example"); });
    QVERIFY(form.isVisible());
    QVERIFY(form.lookingUpLocalAddress());
    QVERIFY(boxes.seen.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 10000);
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
    QVERIFY(windowShownUnderBox);
    QVERIFY(form.localAddressEdit->text().isEmpty());
}

TAMSEL_WINDOW_TEST_MAIN(TestSilentResolver)
#include "tst_silentresolver.moc"
