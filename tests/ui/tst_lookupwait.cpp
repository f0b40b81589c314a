// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Name look-ups that take their time, through the real window and loopback
// peers: the window goes on logging, and what is sent stays exact.
#include "windowtestmain.h"
#include "boxwatcher.h"
#include "formfixture.h"
#include "heldlookup.h"
#include "loopback.h"

#include "core/hostlookupwait.h"

#include <QTemporaryFile>
#include <QTimer>

using namespace testing;

// Lets QTest carry a LookupResult in a data column; addColumn and QFETCH below need the type known
// to the meta-type system.
Q_DECLARE_METATYPE(net::LookupResult)

namespace {

// The answer given for slow.example, so that a send by name ends up at m_receiver on this machine.
const net::Ipv4Address Loopback{{127, 0, 0, 1}};

// Calls check every few milliseconds, from the event loop, while it lives.
class Poll
{
public:
    explicit Poll(std::function<void()> check)
    {
        // The check usually captures locals of the test by reference, so a Poll is declared after
        // them and is destroyed first. Destroying the timer drops the connection, and no check
        // runs afterwards.
        QObject::connect(&m_timer, &QTimer::timeout, std::move(check));
        // A timeout needs a running event loop. While a click is still inside its send, the check
        // therefore runs only if that wait itself processes events, which is what the tests rely
        // on.
        m_timer.start(5);
    }

private:
    QTimer m_timer;
};

} // namespace

// The tests swap the resolver for a HeldLookup, which keeps its answer back until release(). A
// click on the send button does not return before its send has ended, so whatever has to happen
// during the wait is done from a Poll set up before the click.
class TestLookupWait : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_form = makeForm();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // The window looks up its own address when it starts. Waiting for the end of that keeps it
        // out of what the tests observe.
        QTRY_VERIFY(!m_form->lookingUpLocalAddress());
        // The port is kept because peers send to it and because it has to be the source port of
        // what the window sends; 0 means the start failed.
        m_port = startOnSystemPort(*m_form);
        QVERIFY(m_port != 0);
        QVERIFY(m_receiver.bound());
        // A name and not a numeric address, so that a send has to go through the look-up function
        // the test installs.
        m_form->peerAddressEdit->setText(QStringLiteral("slow.example"));
        m_form->peerPortEdit->setText(QString::number(m_receiver.port()));
    }
    void cleanup() { m_form.reset(); }

    void arrivalsAreLoggedWhileASendWaits();
    void failedLookupEndsInOneFailureBox();
    void repeatedSendKeepsOneLookupOutstanding();
    void fileSendKeepsOneLookupOutstanding();
    void quickAnswerIsInPlaceBeforeTheWindowShows_data();
    void quickAnswerIsInPlaceBeforeTheWindowShows();
    void windowShowsBeforeItsAddressIsKnown();
    void typedAddressIsNotOverwritten();
    void closingDoesNotWaitForTheResolver();
    void stopAndExitAnswerWhileASendWaits_data();
    void stopAndExitAnswerWhileASendWaits();

private:
    std::unique_ptr<TestWindow> m_form;
    std::uint16_t m_port = 0;
    // QtTest runs all tests on one object, so this socket outlives the window of a single test. A
    // datagram left unread would turn up in the next test.
    LoopbackPeer m_receiver;
};

void TestLookupWait::arrivalsAreLoggedWhileASendWaits()
{
    const auto held = HeldLookup::answering(Loopback);
    m_form->features().endpoint.setHostLookup(HeldLookup::function(held));
    m_form->sendBox->setPlainText(QStringLiteral("query\nline 2"));
    const LoopbackPeer other;
    bool sentDuringLookup = false;
    bool loggedDuringLookup = false;
    Poll poll([&] {
        // Limits the work to the time when the look-up has been asked for and has no answer yet; a
        // log line seen here was written while the send was waiting.
        if (held->asked() != 1 || held->answered() != 0)
            return;
        // Tried again at the next check if sending fails, and not repeated once it has succeeded.
        if (!sentDuringLookup)
            sentDuringLookup = other.sendTo(m_port, "arrived meanwhile");
        // The answer is released only after the line shows in the log. If arrivals were held up by
        // the look-up, loggedDuringLookup would stay false.
        if (m_form->receiveLog->toPlainText().contains(QStringLiteral("arrived meanwhile"))) {
            loggedDuringLookup = true;
            held->release();
        }
    });
    BoxWatcher boxes;
    click(m_form->sendButton);
    // The handler returned only after the send.
    QVERIFY(loggedDuringLookup);
    QVERIFY(!HostLookupWait::outstanding());
    const auto got = m_receiver.receive();
    QVERIFY(got);
    // The line break of the send box goes out as CR LF, also after a wait.
    QCOMPARE(got->data, std::string("query\r\nline 2"));
    QCOMPARE(got->port, m_port);
    QVERIFY(!m_receiver.receive(std::chrono::milliseconds(50)));
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(m_form->features().endpoint.counters().sent, std::uint64_t(1));
}

void TestLookupWait::failedLookupEndsInOneFailureBox()
{
    // A failed answer: no address, a nonzero code and a text. The successful rows further down
    // have 0 there.
    auto held =
        std::make_shared<HeldLookup>(net::LookupResult{{}, -2, "Name or service not known", {}});
    m_form->features().endpoint.setHostLookup(HeldLookup::function(held));
    m_form->sendBox->setPlainText(QStringLiteral("x"));
    Poll poll([&] {
        if (held->asked() == 1)
            held->release();
    });
    BoxWatcher boxes;
    click(m_form->sendButton);
    QTRY_COMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
    QVERIFY(!m_receiver.receive(std::chrono::milliseconds(50)));
    QCOMPARE(m_form->features().endpoint.counters().sent, std::uint64_t(0));
    // A failure is final for this send: the name is not asked for a second time.
    QCOMPARE(held->asked(), 1);
}

// A repetition running while 发送 waits holds its beats until the answer;
// afterwards each beat looks up anew, one at a time.
void TestLookupWait::repeatedSendKeepsOneLookupOutstanding()
{
    const auto held = HeldLookup::answering(Loopback);
    m_form->features().endpoint.setHostLookup(HeldLookup::function(held));
    m_form->sendBox->setPlainText(QStringLiteral("beat"));
    // Four repetitions, started before the click, so that their beats fall into the wait of the
    // clicked send.
    m_form->features().repeatSend.start(1, 4);
    int turns = 0;
    Poll poll([&] {
        // Counting starts with the first look-up, so the answer is held for about 20 × 5 ms = 100
        // ms, time enough for a second look-up to show. The comparison is met once; later look-ups
        // are answered without another release().
        if (held->asked() >= 1 && ++turns == 20)
            held->release();
    });
    BoxWatcher boxes;
    click(m_form->sendButton);
    QTRY_VERIFY(!m_form->features().repeatSend.active());
    int received = 0;
    // Reads until 200 ms pass without a datagram, so surplus ones are counted too.
    while (const auto got = m_receiver.receive(std::chrono::milliseconds(200))) {
        QCOMPARE(got->data, std::string("beat"));
        ++received;
    }
    // One from the click and four from the repetition, with a look-up for each.
    QCOMPARE(received, 5);
    QCOMPARE(held->asked(), 5);
    QCOMPARE(held->mostOutstanding(), 1);
    QVERIFY(boxes.seen.isEmpty());
}

void TestLookupWait::fileSendKeepsOneLookupOutstanding()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write("abcdef");
    // Closing writes the bytes out before the file is read by name; the file itself stays until
    // the QTemporaryFile is destroyed.
    file.close();
    const auto held = HeldLookup::answering(Loopback);
    m_form->features().endpoint.setHostLookup(HeldLookup::function(held));
    m_form->sendBox->setPlainText(QStringLiteral("typed"));
    m_form->features().sendFile.start(file.fileName(), 2, 1000);
    int turns = 0;
    Poll poll([&] {
        if (held->asked() >= 1 && ++turns == 20)
            held->release();
    });
    BoxWatcher boxes;
    click(m_form->sendButton);
    QTRY_VERIFY(!m_form->features().sendFile.active());
    QStringList received;
    while (const auto got = m_receiver.receive(std::chrono::milliseconds(200)))
        received << QString::fromStdString(got->data);
    // The file send was started first, yet its two-byte pieces come after the typed text: they
    // wait until the clicked send has its answer.
    QCOMPARE(received, (QStringList{"typed", "ab", "cd", "ef"}));
    QCOMPARE(held->mostOutstanding(), 1);
    QVERIFY(boxes.seen.isEmpty());
}

void TestLookupWait::quickAnswerIsInPlaceBeforeTheWindowShows_data()
{
    QTest::addColumn<net::LookupResult>("answer");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("boxes");
    QTest::newRow("address") << net::LookupResult{{{{10, 0, 0, 7}}}, 0, {}, {}}
                             << QStringLiteral("10.0.0.7") << 0;
    QTest::newRow("failure") << net::LookupResult{{}, -2, "Name or service not known", {}}
                             << QString() << 1;
}

void TestLookupWait::quickAnswerIsInPlaceBeforeTheWindowShows()
{
    QFETCH(net::LookupResult, answer);
    QFETCH(QString, address);
    QFETCH(int, boxes);
    // The window being made is the one main window besides init()'s.
    bool windowShownUnderBox = false;
    // Notes whether the new window was already visible when a box was seen. The window from init()
    // is visible anyway and is left out; |= keeps an earlier hit.
    const BoxWatcher watcher([&] {
        for (const QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<const MainWindow *>(widget) && widget != m_form.get())
                windowShownUnderBox |= widget->isVisible();
        }
    });
    const auto form =
        std::make_unique<TestWindow>([answer](const std::string &) { return answer; });
    // show() has returned; the event loop has not run since.
    QVERIFY(form->isVisible());
    // Checked without QTRY on purpose: that would run the event loop and let an answer that came
    // too late pass.
    QVERIFY(!form->lookingUpLocalAddress());
    QCOMPARE(form->localAddressEdit->text(), address);
    QCOMPARE(watcher.seen.size(), boxes);
    // With no box expected the list is empty and has no first element to read.
    if (boxes > 0)
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
    QVERIFY(!windowShownUnderBox);
}

void TestLookupWait::windowShowsBeforeItsAddressIsKnown()
{
    const auto held = HeldLookup::answering({{10, 0, 0, 7}});
    auto form = std::make_unique<TestWindow>(HeldLookup::function(held));
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(form->lookingUpLocalAddress());
    QVERIFY(form->localAddressEdit->text().isEmpty());
    held->release();
    // The released answer reaches the field through the event loop, so it has to be waited for.
    QTRY_COMPARE(form->localAddressEdit->text(), QStringLiteral("10.0.0.7"));
    QCOMPARE(held->asked(), 1);
}

void TestLookupWait::typedAddressIsNotOverwritten()
{
    const auto held = HeldLookup::answering({{10, 0, 0, 7}});
    auto form = std::make_unique<TestWindow>(HeldLookup::function(held));
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->localAddressEdit->setText(QStringLiteral("127.0.0.9"));
    held->release();
    // Comparing before the look-up has ended would pass simply because the answer had not arrived.
    QTRY_VERIFY(!form->lookingUpLocalAddress());
    QCOMPARE(form->localAddressEdit->text(), QStringLiteral("127.0.0.9"));
}

void TestLookupWait::closingDoesNotWaitForTheResolver()
{
    const auto held = HeldLookup::answering(Loopback);
    auto form = std::make_unique<TestWindow>(HeldLookup::function(held));
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Without this wait the window could be gone before the resolver was asked, and the test would
    // show nothing.
    QTRY_COMPARE(held->asked(), 1);
    form.reset();
    // Gone while the resolver still holds its answer.
    QCOMPARE(held->answered(), 0);
    // The look-up outlives its window. It is let go and waited for here, so that it does not run
    // on into the next test.
    held->release();
    QTRY_COMPARE(held->answered(), 1);
}

void TestLookupWait::stopAndExitAnswerWhileASendWaits_data()
{
    QTest::addColumn<bool>("exit");

    QTest::newRow("停止 gives the send up and closes the endpoint") << false;
    QTest::newRow("退出 closes the window at once") << true;
}

// The click acts at once, and the send it interrupts sends nothing, even
// when its answer comes later; other controls wait, as under a modal box.
void TestLookupWait::stopAndExitAnswerWhileASendWaits()
{
    QFETCH(bool, exit);
    const auto held = HeldLookup::answering(Loopback);
    m_form->features().endpoint.setHostLookup(HeldLookup::function(held));
    m_form->sendBox->setPlainText(QStringLiteral("never"));
    QPushButton *button = exit ? m_form->quitButton : m_form->stopButton;
    bool clicked = false;
    Poll poll([&] {
        if (held->asked() != 1 || clicked)
            return;
        // Set before the clicks, so that a check run from within them does not click again.
        clicked = true;
        // A second click on the send button during the wait has to do nothing; asked() staying at
        // 1 below shows that it started no look-up.
        QTest::mouseClick(m_form->sendButton, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    BoxWatcher boxes;
    click(m_form->sendButton);
    QVERIFY(clicked);
    // The click has returned although the resolver still holds its answer, so the wait was given
    // up and not finished.
    QCOMPARE(held->answered(), 0);
    QVERIFY(!HostLookupWait::outstanding());
    QCOMPARE(held->asked(), 1);
    QCOMPARE(m_form->isVisible(), !exit);
    if (!exit)
        QVERIFY(!m_form->features().endpoint.Active());

    // Now the late answer arrives, and the abandoned send must not act on it.
    held->release();
    QTRY_COMPARE(held->answered(), 1);
    QVERIFY(!m_receiver.receive(std::chrono::milliseconds(100)));
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(m_form->features().endpoint.counters().sent, std::uint64_t(0));
    // A send that was given up counts neither as sent nor as failed.
    QCOMPARE(m_form->features().endpoint.counters().sendFailures, std::uint64_t(0));
}

TAMSEL_WINDOW_TEST_MAIN(TestLookupWait)
#include "tst_lookupwait.moc"
