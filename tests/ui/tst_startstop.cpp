// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "windowtestmain.h"
#include "boxwatcher.h"
#include "formfixture.h"
#include "loopback.h"

using namespace testing;

// Presses the start and stop buttons of a real window and checks that the endpoint opens on the
// typed port, that the address boxes are locked meanwhile, and that the port is given back. A test
// writes the local port box, clicks, and then compares the endpoint, the boxes and the message
// boxes seen. A BoxWatcher has to exist before the click that may fail, since the failure box
// comes and goes within that click. Loopback sockets play the program at the other end or the one
// that holds a port.
class TestStartStop : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_form = makeForm(); }
    void cleanup() { m_form.reset(); }

    void startOpensPortOfAnyForm_data();
    void startOpensPortOfAnyForm();
    void startWithUnreadablePortChangesNothing_data();
    void startWithUnreadablePortChangesNothing();
    void startOnHeldPortFailsAndCanBeRetried();
    void startTwiceKeepsPortStopOnClosedOnlyEnables();
    void restartOnAnotherPortFreesTheFirst();
    void datagramsAreLoggedBehindFailureBox();
    void closingWindowWhileOpenFreesPort();

private:
    bool started() const { return m_form->features().endpoint.Active(); }
    // True when both boxes are enabled. Its negation is already met by one locked box, so where
    // both must be locked they are checked one by one.
    bool boxesEnabled() const
    {
        return m_form->localAddressEdit->isEnabled() && m_form->localPortEdit->isEnabled();
    }

    std::unique_ptr<TestWindow> m_form;
};

void TestStartStop::startOpensPortOfAnyForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    // Asked for once and shared by the rows. Each row closes the port again, which lets the next
    // one open it.
    const int free = freePort();
    const QString hex = QString::number(free, 16).toUpper();
    // clang-format off
    QTest::newRow("decimal") << QString::number(free) << free;
    QTest::newRow("leading blank") << " " + QString::number(free) << free;
    QTest::newRow("dollar hex") << "$" + hex << free;
    QTest::newRow("0x hex") << "0x" + hex.toLower() << free;
    // Takes the port modulo 65536: for port 40000 the text is 105536, or 0x19C40, whose low 16
    // bits are 0x9C40, again 40000.
    QTest::newRow("low 16 bits") << QString::number(free + 65536) << free;
    QTest::newRow("zero: system's choice") << "0" << 0;
    // clang-format on
}

void TestStartStop::startOpensPortOfAnyForm()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    BoxWatcher boxes;
    setText(m_form->localPortEdit, text);
    click(m_form->startButton);
    QVERIFY(boxes.seen.isEmpty());
    QVERIFY(started());
    QVERIFY(!m_form->localAddressEdit->isEnabled());
    QVERIFY(!m_form->localPortEdit->isEnabled());
    // The start button stays usable while open; startTwiceKeepsPortStopOnClosedOnlyEnables relies
    // on that.
    QVERIFY(m_form->startButton->isEnabled() && m_form->stopButton->isEnabled());
    // For "0" the number isn't known beforehand; the check after this one still shows that some
    // port is held.
    if (port != 0)
        QCOMPARE(int(m_form->features().endpoint.boundPort()), port);
    // Tries the port itself, so an endpoint that merely claims to be active would not pass.
    QVERIFY(!portFree(m_form->features().endpoint.boundPort()));

    click(m_form->stopButton);
    QVERIFY(!started());
    QVERIFY(boxesEnabled());
}

void TestStartStop::startWithUnreadablePortChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("empty") << "";
    // A blank is accepted before the number but not after it.
    QTest::newRow("trailing blank") << "8000 ";
    QTest::newRow("letters") << "port";
    // One more than the largest signed 32-bit value. Numbers between 65535 and that limit are cut
    // to 16 bits instead of refused.
    QTest::newRow("beyond 32 bits") << "2147483648";
    QTest::newRow("sign only") << "-";
    // clang-format on
}

void TestStartStop::startWithUnreadablePortChangesNothing()
{
    QFETCH(QString, text);
    // A value that none of the rows contains, to show that a failed reading leaves the earlier
    // default port alone.
    m_form->features().endpoint.setDefaultPort(1234);
    BoxWatcher boxes;
    setText(m_form->localPortEdit, text);
    click(m_form->startButton);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
    QCOMPARE(boxes.seen[0].icon, QMessageBox::NoIcon);
    QVERIFY(!started());
    QVERIFY(boxesEnabled());
    QCOMPARE(m_form->features().endpoint.DefaultPort(), 1234);
    QCOMPARE(m_form->localPortEdit->text(), text);
}

void TestStartStop::startOnHeldPortFailsAndCanBeRetried()
{
    LoopbackPeer holder; // 127.0.0.1 only: a wildcard bind on its port still fails
    QVERIFY(holder.bound());
    BoxWatcher boxes;
    setText(m_form->localPortEdit, QString::number(holder.port()));
    click(m_form->startButton);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
    QVERIFY(!started());
    QVERIFY(boxesEnabled());
    // Unlike an unreadable text, a readable port is stored even though opening it fails.
    QCOMPARE(m_form->features().endpoint.DefaultPort(), int(holder.port()));

    const std::uint16_t other = freePort();
    setText(m_form->localPortEdit, QString::number(other));
    click(m_form->startButton);
    // The watcher counts on from the first failure, so a size still at 1 means that the retry
    // brought no box.
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY(started());
    QCOMPARE(m_form->features().endpoint.boundPort(), other);
}

void TestStartStop::startTwiceKeepsPortStopOnClosedOnlyEnables()
{
    BoxWatcher boxes;
    click(m_form->stopButton); // closed: only enables
    QVERIFY(!started());
    QVERIFY(boxesEnabled());

    const std::uint16_t first = freePort();
    setText(m_form->localPortEdit, QString::number(first));
    click(m_form->startButton);
    // Starting locked the box. It is unlocked by hand to enter another port while the first is
    // open; the second click must ignore that port and lock the box again.
    m_form->localPortEdit->setEnabled(true);
    setText(m_form->localPortEdit, QString::number(freePort()));
    click(m_form->startButton);
    QVERIFY(started());
    QCOMPARE(m_form->features().endpoint.boundPort(), first);
    QVERIFY(!boxesEnabled());
    QVERIFY(boxes.seen.isEmpty());
}

void TestStartStop::restartOnAnotherPortFreesTheFirst()
{
    const std::uint16_t first = freePort();
    setText(m_form->localPortEdit, QString::number(first));
    click(m_form->startButton);
    click(m_form->stopButton);
    QVERIFY(portFree(first));

    const std::uint16_t second = freePort();
    setText(m_form->localPortEdit, QString::number(second));
    click(m_form->startButton);
    QCOMPARE(m_form->features().endpoint.boundPort(), second);
    // Checked again with the second port open, as a restart must not take the first one back.
    QVERIFY(portFree(first));
}

void TestStartStop::datagramsAreLoggedBehindFailureBox()
{
    setText(m_form->localPortEdit, QStringLiteral("0"));
    click(m_form->startButton);
    const std::uint16_t port = m_form->features().endpoint.boundPort();
    LoopbackPeer peer;

    bool shownWhileOpen = false;
    // Runs while the failure box is up. qWaitFor turns the event loop inside it, so the datagram
    // can reach the log before the box is gone.
    BoxWatcher boxes([&] {
        peer.sendTo(port, "behind the box");
        shownWhileOpen = QTest::qWaitFor([&] {
            return m_form->receiveLog->toPlainText().contains(QStringLiteral("behind the box"));
        });
    });
    m_form->localPortEdit->setEnabled(true);
    // An empty port text makes the start fail even though the endpoint is already open, which is
    // how the box is brought up here.
    setText(m_form->localPortEdit, QString());
    click(m_form->startButton);
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY(shownWhileOpen);
}

void TestStartStop::closingWindowWhileOpenFreesPort()
{
    setText(m_form->localPortEdit, QStringLiteral("0"));
    click(m_form->startButton);
    const std::uint16_t port = m_form->features().endpoint.boundPort();
    LoopbackPeer peer;
    // Nothing turns the event loop between these sends and the close, so the window goes down with
    // datagrams still unread.
    for (int i = 0; i < 50; ++i)
        peer.sendTo(port, "pending");
    m_form->close();
    // Destroys the window before the port is tried. The reset in cleanup() then finds an empty
    // pointer and does nothing.
    m_form.reset();
    QVERIFY(portFree(port));
}

TAMSEL_WINDOW_TEST_MAIN(TestStartStop)

#include "tst_startstop.moc"
