// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "windowtestmain.h"
#include "boxwatcher.h"
#include "formfixture.h"
#include "loopback.h"

#include "ui/windowstart.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace testing;

namespace {

// What a user sees of the boxes that start options may fill.
struct Boxes
{
    QString peerAddress, peerPort, localPort, send;
    bool hexSend, hexDisplay, started;

    // Compares member by member, so a field added later is covered as soon as boxesOf() fills it.
    bool operator==(const Boxes &) const = default;
};

// The values are matched to the fields by order alone. Several neighbours are strings, so two
// swapped entries would still compile.
Boxes boxesOf(TestWindow &form)
{
    return {form.peerAddressEdit->text(),     form.peerPortEdit->text(),
            form.localPortEdit->text(),       form.sendBox->toPlainText(),
            form.hexSendBox->isChecked(),     form.hexDisplayBox->isChecked(),
            form.features().endpoint.Active()};
}

} // namespace

// Applies start options to a real window as a command line would, and compares what the boxes show
// before and after. Options without a box of their own are checked on the feature they set. As
// with the buttons, a BoxWatcher is set up before the options are applied, so that a failure box
// is counted.
class TestWindowStart : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_form = makeForm(); }
    void cleanup() { m_form.reset(); }

    void plainStartChangesNothing();
    void optionsFillTheBoxes();
    void encodingIsChosen();
    void listenOpensThePortAsStartDoes();
    void listenOnHeldPortShowsFailureBox();
    void repliesAndFileSendStart();
    void roundTripsStartAndEndOnTheStrip();
    void reachOptionsSetTheFeature();

private:
    std::unique_ptr<TestWindow> m_form;
};

void TestWindowStart::plainStartChangesNothing()
{
    const Boxes before = boxesOf(*m_form);
    // Options that change none of the compared boxes and must not bring up a message box either.
    StartOptions unwired;
    // The hex dump ticks 16进制显示 (optionsFillTheBoxes).
    unwired.statistics = unwired.timestamps = unwired.showSender = unwired.showSent = true;
    unwired.repeatIntervalMs = 10;
    unwired.captureFile = QStringLiteral("x.pcap");
    // Both sets go to the same window, one after the other, and are held against the one snapshot
    // taken at the start.
    for (const StartOptions &options : {StartOptions{}, unwired}) {
        BoxWatcher boxes;
        applyStartOptions(options, *m_form);
        QVERIFY(boxes.seen.isEmpty());
        QVERIFY(boxesOf(*m_form) == before);
    }
}

void TestWindowStart::optionsFillTheBoxes()
{
    StartOptions options;
    options.destination = Destination{QStringLiteral("localhost"), 9002};
    options.sendText = QStringLiteral("41 42\n43");
    options.hexSend = options.hexDump = true;
    const Boxes before = boxesOf(*m_form);
    applyStartOptions(options, *m_form);
    // Built from the snapshot, so the local port and the closed endpoint, which no option here
    // names, must stay as they were.
    Boxes expected = before;
    expected.peerAddress = QStringLiteral("localhost");
    expected.peerPort = QStringLiteral("9002");
    expected.send = QStringLiteral("41 42\n43");
    // The hex dump has no field in Boxes; it shows there by ticking the hex display box, and its
    // own state is checked separately.
    expected.hexSend = expected.hexDisplay = true;
    QVERIFY(boxesOf(*m_form) == expected);
    QVERIFY(m_form->features().hexDumpDisplay.shown());
}

void TestWindowStart::encodingIsChosen()
{
    // Pins the encoding before the change; without this, finding Big5 afterwards would not show
    // that the option chose it.
    QCOMPARE(m_form->features().encodingChoice.encoding().name(), QStringLiteral("UTF-8"));
    StartOptions options;
    options.encoding = QStringLiteral("Big5");
    const Boxes before = boxesOf(*m_form);
    applyStartOptions(options, *m_form);
    QCOMPARE(m_form->features().encodingChoice.encoding().name(), QStringLiteral("Big5"));
    QVERIFY(boxesOf(*m_form) == before);
}

void TestWindowStart::reachOptionsSetTheFeature()
{
    StartOptions options;
    options.ipv6 = options.broadcast = true;
    // One option with two effects: the address goes into the local address box, and binding to it
    // is switched on.
    options.bindAddress = QStringLiteral("::1");
    // One IPv4 and one IPv6 group, each with its interface after the @. The feature must keep both
    // texts and their order.
    options.joins = QStringList{QStringLiteral("239.1.2.3@lo"), QStringLiteral("ff15::9@lo")};
    options.multicastHops = 4;
    options.multicastLoop = false;
    BoxWatcher boxes;
    applyStartOptions(options, *m_form);
    QVERIFY(boxes.seen.isEmpty());
    const NetworkOptions &reach = m_form->features().networkOptions;
    QVERIFY(reach.ipv6() && reach.broadcast() && reach.bindLocal());
    QCOMPARE(m_form->localAddressEdit->text(), QStringLiteral("::1"));
    QCOMPARE(reach.groups(), options.joins);
    QCOMPARE(reach.multicastHops(), 4);
    QVERIFY(!reach.multicastLoop());
    QVERIFY(!m_form->features().endpoint.Active()); // applied at the next opening
    // What the next socket would be opened with, worked out from the settings while the endpoint
    // is still closed. The local address is there to be dereferenced because binding to it is on.
    const net::SocketOpening opening = reach.opening();
    QVERIFY(opening.dualStack);
    QCOMPARE(opening.local->ipText(), std::string("::1"));
}

void TestWindowStart::listenOpensThePortAsStartDoes()
{
    StartOptions options;
    options.listenPort = freePort();
    BoxWatcher boxes;
    applyStartOptions(options, *m_form);
    QVERIFY(boxes.seen.isEmpty());
    QVERIFY(m_form->features().endpoint.Active());
    QCOMPARE(m_form->features().endpoint.boundPort(), *options.listenPort);
    // The option leaves the window as the start button would: the port stands in its box, and both
    // local boxes are locked.
    QCOMPARE(m_form->localPortEdit->text(), QString::number(*options.listenPort));
    QVERIFY(!m_form->localPortEdit->isEnabled());
    QVERIFY(!m_form->localAddressEdit->isEnabled());

    LoopbackPeer peer;
    QVERIFY(peer.sendTo(*options.listenPort, "hi"));
    QTRY_VERIFY(m_form->receiveLog->toPlainText().contains(QStringLiteral("hi")));
}

void TestWindowStart::listenOnHeldPortShowsFailureBox()
{
    // Holds the port on the loopback address, which is enough to make the window's own opening
    // fail.
    LoopbackPeer holder;
    QVERIFY(holder.bound());
    StartOptions options;
    options.listenPort = holder.port();
    BoxWatcher boxes;
    applyStartOptions(options, *m_form);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.constFirst().text, QStringLiteral("操作失败！"));
    QVERIFY(!m_form->features().endpoint.Active());
    // The box stays open for input, so another port can be tried by hand.
    QVERIFY(m_form->localPortEdit->isEnabled());
}

void TestWindowStart::repliesAndFileSendStart()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    // Closing writes out what QFile still buffers; the window reads the file by its name.
    file.close();
    LoopbackPeer peer;
    StartOptions options;
    options.listenPort = freePort();
    options.replyRules = ReplyRules::echo();
    options.destination = Destination{QStringLiteral("127.0.0.1"), peer.port()};
    options.sendFile = file.fileName();
    // Ten bytes in chunks of four go out as datagrams of 4, 4 and 2 bytes, hence the three
    // receives below.
    options.sendChunk = 4;
    BoxWatcher boxes;
    applyStartOptions(options, *m_form);
    QVERIFY(m_form->features().autoReply.active());
    QTRY_VERIFY(!m_form->features().sendFile.active());
    QVERIFY(boxes.seen.isEmpty());
    std::string joined;
    for (int i = 0; i < 3; ++i) {
        const std::optional<Received> got = peer.receive();
        QVERIFY(got);
        // The chunks must come from the listening port, which shows that the file goes out through
        // the endpoint's own socket.
        QCOMPARE(got->port, *options.listenPort);
        joined += got->data;
    }
    QCOMPARE(joined, std::string("0123456789"));

    // A second socket, so the echo can't be mixed up with the file's chunks.
    LoopbackPeer asker;
    QVERIFY(asker.sendTo(*options.listenPort, "echo?"));
    // Three chunks and one echo make four.
    QTRY_COMPARE(m_form->features().endpoint.counters().sent, 4u);
    QCOMPARE(asker.receive()->data, std::string("echo?"));
}

// --rtt with a window: the probes go to --to, their echoes are timed, and
// the strip tells the latest interval, then the whole run.
void TestWindowStart::roundTripsStartAndEndOnTheStrip()
{
    LoopbackPeer echo;
    StartOptions options;
    options.destination = Destination{QStringLiteral("127.0.0.1"), echo.port()};
    options.load = options.rtt = true;
    // Twenty probes at 100 a second take about 200 ms. With a report every 50 ms there is time for
    // a few interval notes before the summary.
    options.loadPlan.perSecond = 100;
    options.loadPlan.count = 20;
    options.reportEveryMs = 50;
    BoxWatcher boxes;
    applyStartOptions(options, *m_form);
    RoundTrips &roundTrips = m_form->features().roundTrips;
    QVERIFY(roundTrips.active());
    QCOMPARE(roundTrips.reportEvery(), 50);
    QStringList notes;
    // The test plays the echoing peer in the window's own thread. receive(0ms) returns at once
    // when nothing has come, and qWait then lets the window send and read; a blocking receive
    // would hold up both.
    while (roundTrips.active()) {
        if (const std::optional<Received> got = echo.receive(0ms))
            echo.sendTo(got->port, got->data);
        else
            QTest::qWait(2);
        // Interval notes are replaced as the run goes on, so each different one is kept for the
        // check afterwards.
        if (!notes.contains(roundTrips.progressNote()))
            notes << roundTrips.progressNote();
    }
    QVERIFY(boxes.seen.isEmpty());
    // At least one interval must show times and no loss. The summary can't satisfy this pattern,
    // since it has other words before p50.
    QVERIFY2(notes.filter(QRegularExpression(
                              QStringLiteral("^往返 p50 [0-9.]+ ms p99 [0-9.]+ ms 丢失 0$")))
                     .size()
                 > 0,
             qPrintable(notes.join(u'|')));
    // Once the run has ended, the same call gives the summary. Its times vary from run to run and
    // are matched by form, while the counts must be exactly 20 sent, 20 returned and none lost.
    const QString summary = roundTrips.progressNote();
    QVERIFY2(QRegularExpression(QStringLiteral("^往返 发 20 回 20 丢失 0, 最小 [0-9.]+ ms p50 "
                                               "[0-9.]+ ms p99 [0-9.]+ ms 最大 [0-9.]+ ms$"))
                 .match(summary)
                 .hasMatch(),
             qPrintable(summary));
    QVERIFY(m_form->features().statistics.figures().notes.contains(summary));
}

TAMSEL_WINDOW_TEST_MAIN(TestWindowStart)
#include "tst_windowstart.moc"
