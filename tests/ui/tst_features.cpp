// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The features beside the window: statistics, arrival times, senders, sent
// lines, the hex dump, capture, saving the log and the repeated send.
#include "windowtestmain.h"
#include "boxwatcher.h"
#include "formfixture.h"
#include "loopback.h"

#include "app/exitline.h"
#include "net/filedescriptor.h"
#include "net/probe.h"
#include "ui/logbox.h"
#include "ui/numbersdialog.h"
#include "ui/receivelog.h"
#include "ui/textdialog.h"
#include "ui/statisticsstrip.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>

#include <pcap/pcap.h>

#include <chrono>
#include <csignal>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing;
using namespace Qt::StringLiterals;

namespace {

using Geometries = QList<std::pair<QString, QRect>>;

// Where every control sits within the window.
Geometries controlGeometries(const TestWindow &form)
{
    // Taken before and after a change, the two lists can be compared as a whole: findChildren
    // walks the widget tree in a fixed order, so they differ only if a named control moved,
    // changed size, came or went.
    Geometries all;
    for (const QWidget *child : form.findChildren<QWidget *>()) {
        // Unnamed widgets are skipped since a mismatch there could not be told by name. The strip
        // and what it holds are left out because they are what is shown and hidden between two
        // calls.
        if (!child->objectName().isEmpty()
            && child->objectName() != QLatin1String("StatisticsStrip")
            && !form.statisticsStrip->isAncestorOf(child))
            all.append({child->objectName(), QRect(child->mapTo(&form, QPoint()), child->size())});
    }
    return all;
}

// Lists only the menu's own entries, in menu order; separators are dropped because they have no
// text worth comparing.
QStringList actionTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

// Compares the whole text, so the ellipsis character in entries such as 定时发送… belongs to the name.
// Gives null if no entry matches; the menu keeps the action, which must not be used once the menu
// is gone.
QAction *actionNamed(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Runs what a menu entry does, under the window's failure rule, as the menu does.
void runAsMenuEntry(TestWindow &form, const std::function<void()> &action)
{
    // Tests that expect the 操作失败！ box have to start their action here or through a real menu
    // entry: calling the feature directly would go round the failure rule.
    form.features().failures.run(action);
}

// Picks 定时发送… from the send box's menu and answers its dialog with texts.
void askToRepeat(TestWindow &form, const QString &interval, const QString &count)
{
    // Queued before the entry is triggered, because the trigger returns only after the modal
    // dialog has closed. The timer fires inside the dialog's own event loop, while this function
    // is still on the stack, so capturing its parameters by reference holds.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<NumbersDialog *>(QApplication::activeModalWidget());
        // In a lambda a failed QVERIFY marks the test as failed but leaves only the lambda, not
        // the test function that called.
        QVERIFY(dialog);
        dialog->edit(0)->setText(interval);
        dialog->edit(1)->setText(count);
        dialog->accept();
    });
    // The menu belongs to the caller. It has to live until trigger returns, since it holds the
    // action that is running.
    std::unique_ptr<QMenu> menu(form.makeMenu(MenuHost::SendBox));
    actionNamed(*menu, QStringLiteral("定时发送…"))->trigger();
}

// Picks 负载发送… from the send box's menu and answers its dialog with texts:
// rate, smallest and largest size, count, duration.
void askToLoad(TestWindow &form, const QStringList &texts)
{
    // Has to be queued ahead of the trigger as in askToRepeat, to run inside the modal dialog's
    // loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<NumbersDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Fills as many fields as there are texts, from the first on; texts must not be longer
        // than the dialog's row of fields.
        for (int i = 0; i < texts.size(); ++i)
            dialog->edit(i)->setText(texts[i]);
        dialog->accept();
    });
    std::unique_ptr<QMenu> menu(form.makeMenu(MenuHost::SendBox));
    actionNamed(*menu, QStringLiteral("负载发送…"))->trigger();
}

// Runs the event loop until a datagram waits at peer, then takes it.
std::optional<Received> receiveWhileRunning(const LoopbackPeer &peer)
{
    // Polls the socket without blocking, so the window's timers keep firing on this same thread
    // between polls. A blocking receive here would hold up the very beats the test waits for.
    // After 5 s without a datagram the result is empty.
    if (!QTest::qWaitFor([&] { return readable(peer.fd(), 0ms); }, 5000))
        return std::nullopt;
    // The datagram is already waiting, so no time limit is needed.
    return peer.receive(0ms);
}

// Shows what was handled so far and waits until the log holds text.
bool logShows(TestWindow &form, const QString &text)
{
    // Looks for text anywhere in the log, prefixes and earlier lines included, so it suits only a
    // text that is not there yet.
    return QTest::qWaitFor(
        [&] {
            form.showReceived();
            return form.receiveLog->toPlainText().contains(text);
        },
        5000);
}

// Waits until the window has handled and shown lines datagrams: the counts
// run ahead of the window, as the listener counts before it hands over.
bool shownLines(TestWindow &form, qint64 lines)
{
    // shownLines counts datagrams received and shown, not rows of the log: "two\r\nthree" fills
    // two rows and counts once, and a sent line does not count. The figure runs on from the last
    // reset, so a caller gives the total so far, not the number just sent.
    return QTest::qWaitFor(
        [&] {
            form.showReceived();
            return form.features().statistics.figures().shownLines >= lines;
        },
        5000);
}

// The log's entries as lines, arrival stamps at the start of a line as "T ".
QStringList logLines(const TestWindow &form)
{
    // The log's text can begin and end with an empty line that is no entry. At most one is dropped
    // at either end, so an empty line from a payload in between still shows up in a comparison.
    QStringList lines = form.receiveLog->toPlainText().split(u'\n');
    if (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Bound to the start of the line, so a time inside a payload stays as it was sent.
    // "12:34:56.789012 x" becomes "T x", while "  ↳ 12:34:56.789012 forged" is left alone; the
    // forged stamp row relies on that.
    static const QRegularExpression stamp(u"^\\d\\d:\\d\\d:\\d\\d\\.\\d{6} "_s);
    for (QString &line : lines)
        line.replace(stamp, u"T "_s);
    return lines;
}

// The text column of a hex dump's line of fewer than 16 bytes, after its pairs.
QString dumpTail(qsizetype bytes, const QString &text)
{
    // A missing byte leaves three columns blank, two digits and a space, and a line of eight bytes
    // or fewer also lacks the extra gap between the halves. For 2 bytes that is 14 * 3 + 1 = 43
    // spaces before " |ab|". The text put in front must end with the space that follows its last
    // pair.
    return QString((16 - bytes) * 3 + (bytes <= 8 ? 1 : 0), u' ') + u" |"_s + text + u'|';
}

// One record of a capture file, taken apart by readCapture. Ports are in host order, addresses in
// dotted form, and the payload is a copy that outlives the open file.
struct CapturedRecord
{
    QByteArray payload;
    QString source;
    std::uint16_t sourcePort;
    std::uint16_t destinationPort;
    QString destination;
    // True only if both the IPv4 header's and the UDP checksum add up.
    bool checksumsRight;
};

// The ones' complement sum of 16-bit words, folded, as IP and UDP use it.
std::uint32_t onesComplementSum(const u_char *data, std::size_t size, std::uint32_t sum = 0)
{
    // Words are read high byte first whatever the machine's order, and an odd last byte counts as
    // the high half of a word padded with 0. Even 65535 bytes make 32768 words of at most 0xffff,
    // which fits 32 bits, so carries can wait until the end.
    for (std::size_t i = 0; i < size; i += 2)
        sum += std::uint32_t(data[i] << 8 | (i + 1 < size ? data[i + 1] : 0));
    // One pass may not be enough: 0x1ffff folds to 0x10000, which needs a second pass to become 1.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return sum;
}

// Both the IPv4 header's and the UDP checksum of a raw IPv4 packet check out.
bool checksumsRight(const u_char *packet, std::size_t size)
{
    // The sum runs over the checksum field too, so a right header gives 0xffff. It takes the
    // header to be 20 bytes long, without options.
    if (onesComplementSum(packet, 20) != 0xffff)
        return false;
    // Needs size to be at least 20, as the subtraction is unsigned.
    const std::size_t udpSize = size - 20;
    // The UDP checksum also covers a pseudo header that is not in the packet as such: both
    // addresses, which lie in bytes 12 to 19, the protocol and the UDP length.
    std::uint32_t pseudo = onesComplementSum(packet + 12, 8);
    // 17 is the protocol number of UDP. For the payload "one" the length added is 8 + 3 = 11.
    pseudo += 17 + std::uint32_t(udpSize);
    // A checksum field left at 0, which UDP over IPv4 permits as "not computed", fails here unless
    // the rest happens to add up to 0xffff, so the capture has to carry real checksums.
    return onesComplementSum(packet + 20, udpSize, pseudo) == 0xffff;
}

// Reads a capture whose records are bare IPv4 packets with no link layer in front: 20 bytes of IP
// header, 8 of UDP header, then the payload. A file that cannot be opened gives an empty list,
// which the callers notice by the number of records.
QList<CapturedRecord> readCapture(const QString &path)
{
    QList<CapturedRecord> records;
    char error[PCAP_ERRBUF_SIZE];
    pcap_t *file = pcap_open_offline(QFile::encodeName(path).constData(), error);
    if (!file)
        return records;
    pcap_pkthdr *header = nullptr;
    const u_char *data = nullptr;
    // Anything but 1 ends the loop, the end of the file as well as a damaged record, so a broken
    // tail shows as too few records. data belongs to libpcap and is valid only until the next
    // call, hence the copies made below.
    while (pcap_next_ex(file, &header, &data) == 1) {
        const auto *bytes = reinterpret_cast<const char *>(data);
        // Source address in bytes 12 to 15, destination in 16 to 19.
        const QString source =
            QStringLiteral("%1.%2.%3.%4").arg(data[12]).arg(data[13]).arg(data[14]).arg(data[15]);
        const QString destination =
            QStringLiteral("%1.%2.%3.%4").arg(data[16]).arg(data[17]).arg(data[18]).arg(data[19]);
        // The payload starts after 20 + 8 = 28 bytes. Ports are stored high byte first, the source
        // at 20 and the destination at 22: the bytes 1F 90 make 0x1F90, which is 8080.
        records.append({QByteArray(bytes + 28, int(header->caplen) - 28), source,
                        std::uint16_t(data[20] << 8 | data[21]),
                        std::uint16_t(data[22] << 8 | data[23]), destination,
                        checksumsRight(data, header->caplen)});
    }
    pcap_close(file);
    return records;
}

// Reads fd, a FIFO opened without waiting, until it has count bytes or
// limit has passed, the event loop running meanwhile.
QByteArray readFifo(int fd, qsizetype count, std::chrono::milliseconds limit = 10000ms)
{
    QByteArray got;
    // The steady clock keeps the limit right even if the system time is set while the test runs.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        char buffer[65536];
        // Gives 0 while no writer has the FIFO open and -1 while it is open but empty; both mean
        // waiting 10 ms with the event loop running and trying again. The last read may bring more
        // than count, so a caller that compares sizes also catches surplus bytes.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
        else
            QTest::qWait(10);
    }
    return got;
}

} // namespace

// Drives a real window against loopback sockets. init and cleanup run around every test function
// and every data row, so each starts with a new window that is already receiving on a port the
// system chose, and no feature's state carries over. The tests mostly act through features() or a
// menu, let the event loop run until an effect shows, and then compare counters, log text or
// files.
class TestFeatures : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_form = makeForm();
        m_port = startOnSystemPort(*m_form);
        // A failure here makes Qt Test skip the test function, so the tests may take it that the
        // endpoint is running.
        QVERIFY(m_port != 0);
    }
    // Runs after a failed test too, which is what closes the window when a check returns early. A
    // test that has already destroyed its window leaves nothing to do here.
    void cleanup() { m_form.reset(); }

    void everythingIsOffAtStart()
    {
        // A window of its own, since init has already started the endpoint of m_form.
        auto fresh = makeForm();
        QVERIFY(!fresh->features().statistics.shown());
        QVERIFY(!fresh->features().arrivalTimes.shown());
        QVERIFY(!fresh->features().repeatSend.active());
        QVERIFY(!fresh->features().capture.active());
        QVERIFY(!fresh->features().autoReply.active());
        QVERIFY(!fresh->features().sendFile.active());
        QVERIFY(!fresh->features().senders.shown());
        QVERIFY(!fresh->features().sentLines.shown());
        QVERIFY(!fresh->features().hexDumpDisplay.shown());
        // The size without the strip, which would add to the height.
        QCOMPARE(fresh->size(), QSize(688, 446));
    }

    void statisticsStripLeavesEveryControlInPlace()
    {
        // Size and places are taken with the strip hidden, as the reference for both directions.
        const QSize before = m_form->size();
        const Geometries geometries = controlGeometries(*m_form);
        m_form->features().statistics.setShown(true);
        // The window is to grow by exactly the strip's height instead of squeezing its controls.
        // The layout settles in the event loop, hence the retrying comparisons.
        QTRY_COMPARE(m_form->size(), before + QSize(0, StatisticsStrip::Height));
        QTRY_COMPARE(controlGeometries(*m_form), geometries);
        QVERIFY(m_form->statisticsStrip->isVisible());
        // QRect::bottom() is the last row inside the rectangle, so + 1 is the first row below the
        // panel: no gap and no overlap.
        QCOMPARE(m_form->statisticsStrip->geometry().top(),
                 m_form->bottomPanel->geometry().bottom() + 1);

        m_form->features().statistics.setShown(false);
        QTRY_COMPARE(m_form->size(), before);
        QTRY_COMPARE(controlGeometries(*m_form), geometries);
    }

    // What runs is noted on the strip once, whether the counts are shown or
    // not, and the note goes when it ends; with the counts off the strip is
    // one line and goes with the last note.
    void stripNotesWhatRuns_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("counts");
        // Five things that run, each with the counts off and on, make ten rows; the suffix keeps
        // the row names apart.
        for (const bool counts : {false, true}) {
            const char *shown = counts ? ", counts shown" : "";
            QTest::addRow("capture%s", shown) << u"capture"_s << u"捕获 in.pcap"_s << counts;
            QTest::addRow("encoding%s", shown) << u"encoding"_s << u"文本编码 GB18030"_s << counts;
            QTest::addRow("replies%s", shown) << u"replies"_s << u"自动应答 0"_s << counts;
            QTest::addRow("file send%s", shown) << u"file"_s << u"发送文件 "_s << counts;
            QTest::addRow("load%s", shown) << u"load"_s << u"负载 "_s << counts;
        }
    }

    void stripNotesWhatRuns()
    {
        QFETCH(QString, what);
        QFETCH(QString, note);
        QFETCH(bool, counts);
        FeatureSet &features = m_form->features();
        StatisticsStrip *strip = m_form->statisticsStrip;
        features.statistics.setShown(counts);
        // A hidden widget may still report a height, so a hidden strip is taken as 0 in the next
        // comparison.
        const int stripHeight = counts ? StatisticsStrip::Height : 0;
        QTRY_COMPARE(strip->isVisible() ? strip->height() : 0, stripHeight);
        // Taken once the counts have settled, so that later differences come from the note alone.
        const QSize before = m_form->size();
        QTemporaryDir dir;
        LoopbackPeer peer;
        QFile file(dir.filePath(u"data.bin"_s));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(1000, 'x')) == 1000);
        // Closing flushes QFile's buffer, so all 1000 bytes are on disk before the file is sent.
        file.close();
        setText(m_form->peerAddressEdit, u"127.0.0.1"_s);
        setText(m_form->peerPortEdit, QString::number(peer.port()));
        // Maps the row's name to what starts and what ends the thing that runs. Building the map
        // runs none of it. The lambdas hold the locals above by reference, so they may be called
        // only within this function.
        const std::map<QString, std::pair<std::function<void()>, std::function<void()>>> runs = {
            {u"capture"_s,
             {[&] { features.capture.start(dir.filePath(u"in.pcap"_s)); },
              [&] { features.capture.stop(); }}},
            {u"encoding"_s,
             {[&] { features.encodingChoice.setEncoding(*TextEncoding::named(u"GB18030"_s)); },
              [&] { features.encodingChoice.setEncoding(TextEncoding()); }}},
            {u"replies"_s,
             {[&] { features.autoReply.start(ReplyRules::echo()); },
              [&] { features.autoReply.stop(); }}},
            {u"file"_s,
             {[&] { features.sendFile.start(file.fileName(), 1, 10); },
              [&] { features.sendFile.stop(); }}},
            {u"load"_s,
             {[&] {
                  features.pacedLoad.start({100, 64, 64, 0, {}, net::LoadPayload::Probe, {}, {}});
              },
              [&] { features.pacedLoad.stop(); }}},
        };
        // References into runs, which has to outlive them. A name in the data without an entry
        // here makes at() throw.
        const auto &[start, stop] = runs.at(what);

        runAsMenuEntry(*m_form, start);
        QTRY_VERIFY2(strip->notesLabel()->text().contains(note),
                     qPrintable(strip->notesLabel()->text()));
        // The note must not be repeated, for instance by the counts and the state line both
        // showing it.
        QCOMPARE(strip->notesLabel()->text().count(note), 1);
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->height(), counts ? StatisticsStrip::Height : StatisticsStrip::StateHeight);
        // With the counts on, the strip already has its full height and the note finds room in it;
        // with them off the window grows by the one line.
        QCOMPARE(m_form->size(), before + QSize(0, counts ? 0 : StatisticsStrip::StateHeight));
        QCOMPARE(strip->resetButton()->isVisible(), counts);

        runAsMenuEntry(*m_form, stop);
        // The note may go a little after the stop, once the event loop has run.
        QTRY_VERIFY(!strip->notesLabel()->text().contains(note));
        QTRY_COMPARE(m_form->size(), before);
        QCOMPARE(strip->isVisible(), counts);
    }

    // The dump is a form of hex display: choosing it ticks 16进制显示, and
    // unticking 16进制显示 ends it; ticking the box alone shows no dump.
    void dumpAndHexDisplayGoTogether()
    {
        std::unique_ptr<QMenu> menu(m_form->makeMenu(MenuHost::ReceiveLog));
        actionNamed(*menu, u"16进制转储显示"_s)->trigger();
        QVERIFY(m_form->features().hexDumpDisplay.shown());
        QVERIFY(m_form->hexDisplayBox->isChecked());

        m_form->hexDisplayBox->click();
        QVERIFY(!m_form->hexDisplayBox->isChecked());
        QVERIFY(!m_form->features().hexDumpDisplay.shown());
        // Ticking the box afresh gives plain hex display; the dump chosen earlier must not come
        // back with it.
        m_form->hexDisplayBox->click();
        QVERIFY(m_form->hexDisplayBox->isChecked());
        QVERIFY(!m_form->features().hexDumpDisplay.shown());
    }

    // At the window's first size a whole dump line fits the log, after the
    // mark of a shown prefix; no dump line ever wraps, and a narrower log
    // scrolls sideways instead.
    void dumpLinesNeverWrapAtTheDefaultSize()
    {
        // With the sender shown the dump stands below a heading line and its lines start with the
        // continuation mark, so they are longer than without a prefix.
        m_form->features().senders.setShown(true);
        m_form->features().hexDumpDisplay.setShown(true);
        LoopbackPeer peer;
        // 40 bytes make three dump lines, of 16, 16 and 8 bytes.
        QVERIFY(peer.sendTo(m_port, std::string(40, '\xAA')));
        QVERIFY(shownLines(*m_form, 1));
        QPlainTextEdit *log = m_form->receiveLog;
        QCOMPARE(m_form->size(), QSize(688, 446));
        // Picks out the dump lines by their closing bar; the sender's line has none. The layouts
        // belong to the document and may be redone when the log is resized, so they are fetched
        // anew for every check.
        const auto dumpLayouts = [log] {
            QList<const QTextLayout *> layouts;
            for (QTextBlock block = log->document()->firstBlock(); block.isValid();
                 block = block.next()) {
                if (!block.text().endsWith(u'|'))
                    continue;
                // Called for its side effect: the plain text layout lays a block out only when
                // asked for it, and until then lineCount() would be 0.
                log->document()->documentLayout()->blockBoundingRect(block);
                layouts << block.layout();
            }
            return layouts;
        };
        // The log as it opens is too narrow for whole lines at a legible size:
        // they keep to one line each at the smallest legible size and the log
        // scrolls sideways.
        const auto *box = qobject_cast<LogBox *>(log);
        QVERIFY(box);
        QCOMPARE(box->dumpPointSize(), LogBox::SmallestDumpPointSize);
        QCOMPARE(dumpLayouts().size(), 3);
        for (const QTextLayout *layout : dumpLayouts())
            QCOMPARE(layout->lineCount(), 1);
        QTRY_VERIFY(log->horizontalScrollBar()->isVisible());

        // Narrower still than at first: the lines must keep to one row each and the scroll range
        // take up the rest.
        m_form->resize(500, m_form->height());
        QTRY_VERIFY(log->horizontalScrollBar()->isVisible());
        QVERIFY(log->horizontalScrollBar()->maximum() > 0);
        for (const QTextLayout *layout : dumpLayouts())
            QCOMPARE(layout->lineCount(), 1);
    }

    void logMenuKeepsStandardEntries()
    {
        std::unique_ptr<QMenu> menu(m_form->makeMenu(MenuHost::ReceiveLog));
        const QStringList texts = actionTexts(*menu);
        // Qt's own entries speak the window's language.
        QVERIFY2(!texts.filter(QStringLiteral("复制")).isEmpty(), qPrintable(texts.join(u',')));
        QVERIFY2(!texts.filter(QStringLiteral("全选")).isEmpty(), qPrintable(texts.join(u',')));
        for (const QString &ours :
             {QStringLiteral("显示统计"), QStringLiteral("显示时间"), QStringLiteral("显示来源"),
              QStringLiteral("显示发送"), QStringLiteral("16进制转储显示"),
              QStringLiteral("开始捕获…"), QStringLiteral("保存日志…")})
            QVERIFY2(texts.contains(ours), qPrintable(ours));

        actionNamed(*menu, QStringLiteral("显示统计"))->trigger();
        QVERIFY(m_form->features().statistics.shown());
        // A second menu, made after the change, shows the tick: the state is taken up when a menu
        // is built.
        std::unique_ptr<QMenu> again(m_form->makeMenu(MenuHost::ReceiveLog));
        QVERIFY(actionNamed(*again, QStringLiteral("显示统计"))->isChecked());

        std::unique_ptr<QMenu> send(m_form->makeMenu(MenuHost::SendBox));
        QVERIFY(actionTexts(*send).contains(QStringLiteral("定时发送…")));
        QVERIFY(actionTexts(*send).contains(QStringLiteral("发送文件…")));
        std::unique_ptr<QMenu> settings(m_form->makeMenu(MenuHost::Settings));
        for (const QString &entry : {QStringLiteral("自动应答…"), QStringLiteral("载入应答规则…"),
                                     QStringLiteral("保存应答规则…")})
            QVERIFY2(actionTexts(*settings).contains(entry), qPrintable(entry));
    }

    void rulesEditorStartsTheReplies_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::newRow("not JSON") << QStringLiteral("{");
        ReplyRules wide = ReplyRules::echo();
        wide.rules[0].reply = ReplyRule::Reply::Text;
        // As long as a text may be in characters, but 中 takes three bytes in UTF-8, so the reply
        // grows to three times that in bytes. The row gets past a check on characters and must be
        // caught by one on bytes.
        wide.rules[0].data = QString(ReplyRules::LongestText, QChar(0x4E2D));
        QTest::newRow("more bytes than a datagram") << QString::fromUtf8(replyRulesJson(wide));
    }

    // The editor opens again, with the text as left, while the text cannot be
    // used; the replies then answer from the window's endpoint.
    void rulesEditorStartsTheReplies()
    {
        QFETCH(QString, refused);
        BoxWatcher boxes;
        QStringList textsSeen;
        QTimer editor;
        bool answered = false; // until another box comes up
        // Fires every 5 ms, also inside the nested loops of the editor and of the failure box. The
        // flag keeps one opening from being answered twice; seeing anything but the editor on top
        // clears it, so the editor that opens again is answered too.
        connect(&editor, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<TextDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                answered = false;
                return;
            }
            if (answered)
                return;
            answered = true;
            // Noted before it is overwritten: the second entry shows what the editor held on
            // opening again.
            textsSeen << dialog->text();
            // The first opening gets the unusable text, the next one valid echo rules, which ends
            // the round.
            dialog->edit()->setPlainText(
                textsSeen.size() == 1 ? refused
                                      : QString::fromUtf8(replyRulesJson(ReplyRules::echo())));
            dialog->accept();
        });
        // Has to run before the trigger below, which does not return until the editor has been
        // accepted with usable text.
        editor.start(5);
        std::unique_ptr<QMenu> menu(m_form->makeMenu(MenuHost::Settings));
        actionNamed(*menu, QStringLiteral("自动应答…"))->trigger();
        QCOMPARE(textsSeen.size(), 2);
        QCOMPARE(textsSeen.at(1), refused);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY(m_form->features().autoReply.active());

        LoopbackPeer peer;
        QVERIFY(peer.sendTo(m_port, "mirror"));
        // Waiting here runs the event loop, which lets the reply go out. The blocking receive that
        // follows then finds it waiting.
        QTRY_COMPARE(m_form->features().statistics.figures().counters.sent, 1u);
        const std::optional<Received> got = peer.receive();
        QVERIFY(got);
        QCOMPARE(got->data, std::string("mirror"));
        QCOMPARE(got->port, m_port);
    }

    void countsWhatArrivesAndWhatIsSent()
    {
        LoopbackPeer peer;
        // 20 datagrams of 8 bytes give the 160 bytes checked below. The empty one and the one of
        // 9000 bytes must be counted under their own headings, not as received.
        for (int i = 0; i < 20; ++i)
            QVERIFY(peer.sendTo(m_port, "datagram"));
        QVERIFY(peer.sendTo(m_port, ""));
        QVERIFY(peer.sendTo(m_port, std::string(9000, 'x')));
        // 20 received, 1 empty and 1 too long make 22. Waiting on this sum makes sure that the two
        // that never reach the log have been handled as well.
        QTRY_COMPARE(m_form->features().statistics.figures().counters.datagramsAccounted(), 22u);
        QVERIFY(shownLines(*m_form, 20));

        setText(m_form->peerAddressEdit, QStringLiteral("127.0.0.1"));
        setText(m_form->peerPortEdit, QString::number(peer.port()));
        m_form->sendBox->setPlainText(QStringLiteral("abc"));
        click(m_form->sendButton);
        QVERIFY(peer.receive());

        // One snapshot for all checks, so the counters and the exit line are compared on the same
        // state.
        const Statistics::Figures figures = m_form->features().statistics.figures();
        QCOMPARE(figures.counters.received, 20u);
        QCOMPARE(figures.counters.receivedBytes, 160u);
        QCOMPARE(figures.counters.ignoredEmpty, 1u);
        QCOMPARE(figures.counters.droppedLong, 1u);
        QCOMPARE(figures.counters.sent, 1u);
        QCOMPARE(figures.counters.sentBytes, 3u);
        QCOMPARE(figures.shownLines, 20);
        QCOMPARE(exitLine(figures),
                 QStringLiteral("received=20 received_bytes=160 shown=20 dropped_queue=0 "
                                "dropped_long=1 ignored_empty=1 receive_errors=0 sent=1 "
                                "sent_bytes=3 send_failures=0 dropped_closing=0 refused=0"));

        m_form->features().statistics.setShown(true);
        QTRY_VERIFY(m_form->statisticsStrip->receivedLabel()->text().startsWith(
            QStringLiteral("接收 20 包 160 字节")));
        // The reset has to clear both the endpoint's counters and the count of shown datagrams,
        // and the label at once with them.
        click(m_form->statisticsStrip->resetButton());
        QCOMPARE(m_form->features().statistics.figures().counters, net::EndpointCounters{});
        QCOMPARE(m_form->features().statistics.figures().shownLines, 0);
        QVERIFY(m_form->statisticsStrip->receivedLabel()->text().startsWith(
            QStringLiteral("接收 0 包 0 字节")));
    }

    void stripNotesTheBoundPort()
    {
        // The field still says 0, the request for any free port, so the note is where the port
        // really in use can be read.
        QCOMPARE(m_form->localPortEdit->text(), u"0"_s);
        QVERIFY(m_form->features().statistics.figures().notes.contains(
            u"本地 0.0.0.0:%1"_s.arg(m_port)));
        click(m_form->stopButton);
        QVERIFY(m_form->features().statistics.figures().notes.filter(u"本地"_s).isEmpty());
    }

    void arrivalTimesPrefixLaterLinesOnly()
    {
        LoopbackPeer peer;
        QVERIFY(peer.sendTo(m_port, "before"));
        // The line has to be in the log before the times are switched on; otherwise it could be
        // shown later and get a stamp.
        QVERIFY(logShows(*m_form, QStringLiteral("before")));
        m_form->features().arrivalTimes.setShown(true);

        const QTime sentAfter = QTime::currentTime();
        for (int i = 0; i < 5; ++i)
            QVERIFY(peer.sendTo(m_port, "after"));
        QVERIFY(shownLines(*m_form, 6));
        const QTime shownBefore = QTime::currentTime();

        QTextDocument *log = m_form->receiveLog->document();
        // Block 0 is the log's empty first line, so "before" is block 1 and the five stamped lines
        // are blocks 2 to 6.
        QCOMPARE(log->findBlockByNumber(1).text(), QStringLiteral("before"));
        const QRegularExpression stamped(QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d\\.\\d{6}) after$"));
        QString previous;
        for (int line = 2; line < 7; ++line) {
            const auto match = stamped.match(log->findBlockByNumber(line).text());
            QVERIFY2(match.hasMatch(), qPrintable(log->findBlockByNumber(line).text()));
            const QString stamp = match.captured(1);
            // QTime knows only milliseconds, so the last three digits are cut off:
            // "12:34:56.789012" is read as "12:34:56.789".
            const QTime time = QTime::fromString(stamp.left(12), QStringLiteral("HH:mm:ss.zzz"));
            // A stamp may lie up to 1 ms before the time noted ahead of sending, which leaves room
            // for the two clocks being cut to milliseconds differently.
            QVERIFY(time.msecsTo(sentAfter) <= 1);
            QVERIFY(time <= shownBefore);
            // Stamps have a fixed width, so comparing them as text orders them by time. Equal ones
            // are allowed.
            QVERIFY(stamp >= previous);
            previous = stamp;
        }
    }

    // The window first sends "q" to the peer when sent lines are shown; then
    // the peer sends payload. %P in the lines stands for the peer's port.
    void logLinesOfAnExchange_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QStringList>("lines");
        // The 16 bytes of the first dump line; CR and LF show as dots in the text column.
        const QString get =
            u"0000  47 45 54 20 2F 20 48 54  54 50 2F 31 2E 30 0D 0A  |GET / HTTP/1.0..|"_s;
        // clang-format off
        QTest::newRow("all off") << "hello"_ba << u""_s << QStringList{u"hello"_s};
        QTest::newRow("sender") << "hello"_ba << u"sender"_s << QStringList{u"← 127.0.0.1:%P hello"_s};
        QTest::newRow("sender after time") << "hello"_ba << u"sender times"_s << QStringList{u"T ← 127.0.0.1:%P hello"_s};
        // With a prefix shown, every further line of a payload starts with "  ↳ ", so a payload
        // cannot pass off its own text as a new entry. The newline at the end gives one more,
        // empty continuation.
        QTest::newRow("forged sender line") << "x\n← 127.0.0.2:9 forged\n"_ba << u"sender"_s << QStringList{u"← 127.0.0.1:%P x"_s, u"  ↳ ← 127.0.0.2:9 forged"_s, u"  ↳ "_s};
        QTest::newRow("forged stamped line") << "x\n12:34:56.789012 forged"_ba << u"times"_s << QStringList{u"T x"_s, u"  ↳ 12:34:56.789012 forged"_s};
        // Without a prefix there is no mark on further lines, and CR LF makes one line break, not
        // two.
        QTest::newRow("lines without a prefix") << "a\r\nb"_ba << u""_s << QStringList{u"a"_s, u"b"_s};
        // Once sent lines are shown, arriving ones get a bare arrow even with the sender off, so
        // that the two directions can be told apart.
        QTest::newRow("sent") << "answer"_ba << u"sent"_s << QStringList{u"→ 127.0.0.1:%P q"_s, u"← answer"_s};
        QTest::newRow("forged sent line") << "a\n→ 127.0.0.1:1 q"_ba << u"sent"_s << QStringList{u"→ 127.0.0.1:%P q"_s, u"← a"_s, u"  ↳ → 127.0.0.1:1 q"_s};
        QTest::newRow("sent, sender, times") << "answer"_ba << u"sent sender times"_s << QStringList{u"T → 127.0.0.1:%P q"_s, u"T ← 127.0.0.1:%P answer"_s};
        // 18 bytes: a full line, then the offset 0010 with the two that are left.
        QTest::newRow("dump") << "GET / HTTP/1.0\r\nab"_ba << u"dump"_s << QStringList{get, u"0010  61 62 "_s + dumpTail(2, u"ab"_s)};
        // Both edges of what is printed: 20 and 7E appear as themselves, while 1F, 7F and
        // everything outside them become dots.
        QTest::newRow("dump of every kind of byte") << "\0\x1f \x7e\x7f\x80\xff"_ba << u"dump"_s << QStringList{u"0000  00 1F 20 7E 7F 80 FF "_s + dumpTail(7, u".. ~..."_s)};
        // With any prefix the heading stands alone and even the first dump line is a continuation
        // below it.
        QTest::newRow("dump below the sender") << "ab"_ba << u"dump sender"_s << QStringList{u"← 127.0.0.1:%P"_s, u"  ↳ 0000  61 62 "_s + dumpTail(2, u"ab"_s)};
        QTest::newRow("dump of both directions") << "ab"_ba << u"dump sent"_s << QStringList{u"→ 127.0.0.1:%P"_s, u"  ↳ 0000  71 "_s + dumpTail(1, u"q"_s), u"←"_s, u"  ↳ 0000  61 62 "_s + dumpTail(2, u"ab"_s)};
        // clang-format on
    }

    void logLinesOfAnExchange()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, options);
        QFETCH(QStringList, lines);
        // SkipEmptyParts makes the empty option text an empty list, not a list holding one empty
        // name.
        const QStringList on = options.split(u' ', Qt::SkipEmptyParts);
        m_form->features().senders.setShown(on.contains(u"sender"_s));
        m_form->features().sentLines.setShown(on.contains(u"sent"_s));
        m_form->features().arrivalTimes.setShown(on.contains(u"times"_s));
        m_form->features().hexDumpDisplay.setShown(on.contains(u"dump"_s));
        LoopbackPeer peer;
        // The window sends first and the peer takes the datagram before answering, which fixes the
        // order of the two entries in the log.
        if (m_form->features().sentLines.shown()) {
            setText(m_form->peerAddressEdit, u"127.0.0.1"_s);
            setText(m_form->peerPortEdit, QString::number(peer.port()));
            m_form->sendBox->setPlainText(u"q"_s);
            click(m_form->sendButton);
            QVERIFY(peer.receive());
        }
        // The size is passed on because a payload may hold a zero byte, at which a plain C string
        // would end.
        QVERIFY(peer.sendTo(m_port, std::string_view(payload.constData(), payload.size())));
        QVERIFY(shownLines(*m_form, 1));
        lines.replaceInStrings(u"%P"_s, QString::number(peer.port()));
        QCOMPARE(logLines(*m_form), lines);
        // The line for the sent "q" is in the log but is not counted as shown.
        QCOMPARE(m_form->features().statistics.figures().shownLines, 1);
    }

    void savedLogEqualsTheLog()
    {
        LoopbackPeer peer;
        QVERIFY(peer.sendTo(m_port, "第一行"));
        // The markup has to come out as typed, since the log holds plain text.
        QVERIFY(peer.sendTo(m_port, "<b>two</b>\r\nthree"));
        QVERIFY(shownLines(*m_form, 2));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        BoxWatcher boxes;
        runAsMenuEntry(*m_form, [&] { m_form->features().logSaver.save(path); });
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll());
        // The first line is the heading; from the next character on, the file must equal the log
        // exactly.
        const qsizetype headingEnd = text.indexOf(u'\n');
        const QRegularExpression heading(
            u"^tamseludp \\d+\\.\\d+\\.\\d+ log saved \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"_s);
        QVERIFY2(heading.match(text.left(headingEnd)).hasMatch(),
                 qPrintable(text.left(headingEnd)));
        QCOMPARE(text.mid(headingEnd + 1), m_form->receiveLog->toPlainText());
        QVERIFY(boxes.seen.isEmpty());

        // The folder does not exist, so saving fails and must report it with exactly one box.
        runAsMenuEntry(*m_form, [&] {
            m_form->features().logSaver.save(dir.filePath(QStringLiteral("missing/log.txt")));
        });
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("操作失败！"));
    }

    void savedLogHeading()
    {
        // 8 * 3600 s is the offset +08:00, and seconds of 0 are still written out.
        const QDateTime at(QDate(2026, 12, 16), QTime(22, 0), Qt::OffsetFromUTC, 8 * 3600);
        QVERIFY(logHeading(at).startsWith(u"tamseludp "_s));
        QVERIFY(logHeading(at).endsWith(u" log saved 2026-12-16T22:00:00+08:00"_s));
        // 3 * 3600 + 1800 = 12600 s west gives -03:30: the sign stands once, in front, and the
        // half hour must not be lost or turned round.
        const QDateTime west(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::OffsetFromUTC,
                             -(3 * 3600 + 1800));
        QVERIFY(logHeading(west).endsWith(u" log saved 2026-01-02T03:04:05-03:30"_s));
    }

    void savedLogFollowsLinksAndRefusesWhatIsNoFile()
    {
        LoopbackPeer peer;
        QVERIFY(peer.sendTo(m_port, "line"));
        QVERIFY(shownLines(*m_form, 1));
        QTemporaryDir dir;
        const QString target = dir.filePath(u"target.txt"_s);
        const QString link = dir.filePath(u"link.txt"_s);
        // The link points at a name that does not exist yet; the next line creates it as an empty
        // file.
        QVERIFY(QFile::link(target, link));
        QFile(target).open(QIODevice::WriteOnly);
        BoxWatcher boxes;
        runAsMenuEntry(*m_form, [&] { m_form->features().logSaver.save(link); });
        QVERIFY(boxes.seen.isEmpty());
        // The link must still be a link and the text must be in its target, which rules out a save
        // that puts a new file in the link's place.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo(target).size() > 0);

        const QString fifo = dir.filePath(u"fifo"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const QString &refused : {u"/dev/null"_s, fifo, dir.path()}) {
            runAsMenuEntry(*m_form, [&] { m_form->features().logSaver.save(refused); });
            // None of the three may have turned into a regular file, which would mean the save had
            // replaced it.
            QVERIFY(!QFileInfo(refused).isFile());
        }
        QCOMPARE(boxes.seen.size(), 3);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("操作失败！"));
    }

    // The dialog's capture target: a link is followed; a device, a FIFO or a
    // folder is refused and left as it was.
    void chosenCaptureFollowsLinksAndRefusesWhatIsNoFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"target.pcap"_s);
        const QString link = dir.filePath(u"link.pcap"_s);
        QVERIFY(QFile::link(target, link));
        QFile(target).open(QIODevice::WriteOnly);
        BoxWatcher boxes;
        runAsMenuEntry(*m_form, [&] { m_form->features().capture.startInFile(link); });
        QVERIFY(m_form->features().capture.active());
        m_form->features().capture.stop();
        QVERIFY(boxes.seen.isEmpty());
        QVERIFY(QFileInfo(link).isSymLink());
        // 24 bytes is the length of a pcap file header: it is written even though no datagram
        // arrived, so an empty capture is still a readable file.
        QCOMPARE(QFileInfo(target).size(), 24);

        const QString fifo = dir.filePath(u"fifo"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // A link into a folder that does not exist, so following it leads to nothing that could be
        // created.
        const QString dangling = dir.filePath(u"dangling.pcap"_s);
        QVERIFY(QFile::link(dir.filePath(u"gone/x.pcap"_s), dangling));
        for (const QString &refused : {u"/dev/null"_s, fifo, dir.path(), dangling}) {
            runAsMenuEntry(*m_form, [&] { m_form->features().capture.startInFile(refused); });
            QVERIFY(!m_form->features().capture.active());
        }
        QCOMPARE(boxes.seen.size(), 4);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("操作失败！"));
        QVERIFY(QFileInfo(fifo).isFile() == false && QFileInfo::exists(fifo));
    }

    // A bare name typed in the dialog gets the entry's suffix.
    void saveDialogsAddTheirSuffix_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("saved");
        // clang-format off
        QTest::newRow("log") << u"保存日志…"_s << u"bare.txt"_s;
        QTest::newRow("capture") << u"开始捕获…"_s << u"bare.pcap"_s;
        // clang-format on
    }

    void saveDialogsAddTheirSuffix()
    {
        QFETCH(QString, entry);
        QFETCH(QString, saved);
        QTemporaryDir dir;
        // Queued ahead of the trigger, to run inside the file dialog's modal loop.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setDirectory(dir.path());
            dialog->selectFile(u"bare"_s);
            // accept() is protected in QFileDialog but public in QDialog. Being virtual, the call
            // still ends up in QFileDialog's version.
            static_cast<QDialog *>(dialog)->accept();
        });
        std::unique_ptr<QMenu> menu(m_form->makeMenu(MenuHost::ReceiveLog));
        actionNamed(*menu, entry)->trigger();
        // Ends the capture that the second row has started; in the log row none is running.
        m_form->features().capture.stop();
        QVERIFY(QFileInfo::exists(dir.filePath(saved)));
        QVERIFY(!QFileInfo::exists(dir.filePath(u"bare"_s)));
    }

    void captureHoldsWhatArrives()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("in.pcap"));
        LoopbackPeer early, first, second;
        QVERIFY(early.sendTo(m_port, "before the capture"));
        // Waits until the datagram has been handled. If it were still queued when the capture
        // starts, it could end up in the file.
        QVERIFY(logShows(*m_form, QStringLiteral("before the capture")));

        runAsMenuEntry(*m_form, [&] { m_form->features().capture.start(path); });
        QVERIFY(m_form->features().capture.active());
        std::unique_ptr<QMenu> menu(m_form->makeMenu(MenuHost::ReceiveLog));
        QVERIFY(actionTexts(*menu).contains(QStringLiteral("停止捕获")));
        QVERIFY(first.sendTo(m_port, "one"));
        QVERIFY(second.sendTo(m_port, std::string(8192, '\xff')));
        // The length is given because the payload begins with a zero byte.
        QVERIFY(first.sendTo(m_port, std::string("\0\1\2", 3)));
        // One from before the capture and three during it. All must be shown before the stop, or
        // the last might be missing from the file.
        QVERIFY(shownLines(*m_form, 4));
        m_form->features().capture.stop();
        QVERIFY(!m_form->features().capture.active());

        const QList<CapturedRecord> records = readCapture(path);
        // Three, not four: the datagram from before the start is absent.
        QCOMPARE(records.size(), 3);
        QCOMPARE(records[0].payload, QByteArray("one"));
        QCOMPARE(records[1].payload, QByteArray(8192, '\xff'));
        QCOMPARE(records[2].payload, QByteArray("\0\1\2", 3));
        QCOMPARE(records[0].sourcePort, first.port());
        QCOMPARE(records[1].sourcePort, second.port());
        for (const CapturedRecord &record : records) {
            QCOMPARE(record.source, QStringLiteral("127.0.0.1"));
            QCOMPARE(record.destinationPort, m_port);
            QVERIFY(record.checksumsRight);
        }
    }

    // What the window sends is captured too, in order with what arrives,
    // from the address and port the system sent it from.
    void captureHoldsBothDirectionsInOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("both.pcap"));
        runAsMenuEntry(*m_form, [&] { m_form->features().capture.start(path); });
        LoopbackPeer peer;
        setText(m_form->peerAddressEdit, u"127.0.0.1"_s);
        setText(m_form->peerPortEdit, QString::number(peer.port()));
        int answered = 0;
        // Each query is taken and its answer shown before the next goes out, so the four records
        // have just one right order.
        for (const char *query : {"query one", "query two"}) {
            m_form->sendBox->setPlainText(QString::fromLatin1(query));
            click(m_form->sendButton);
            QVERIFY(peer.receive());
            QVERIFY(peer.sendTo(m_port, std::string("answer to ") + query));
            QVERIFY(shownLines(*m_form, ++answered));
        }
        m_form->features().capture.stop();

        const QList<CapturedRecord> records = readCapture(path);
        QCOMPARE(records.size(), 4);
        const QByteArray payloads[] = {"query one", "answer to query one", "query two",
                                       "answer to query two"};
        for (int i = 0; i < 4; ++i) {
            // Even records are the window's queries, odd ones the peer's answers; the ports swap
            // sides accordingly.
            const bool sent = i % 2 == 0;
            QCOMPARE(records[i].payload, payloads[i]);
            QCOMPARE(records[i].source, u"127.0.0.1"_s);
            QCOMPARE(records[i].destination, u"127.0.0.1"_s);
            QCOMPARE(records[i].sourcePort, sent ? m_port : peer.port());
            QCOMPARE(records[i].destinationPort, sent ? peer.port() : m_port);
            QVERIFY(records[i].checksumsRight);
        }
    }

    void captureEndsWithTheEndpoint()
    {
        QTemporaryDir dir;
        runAsMenuEntry(*m_form, [&] {
            m_form->features().capture.start(dir.filePath(QStringLiteral("in.pcap")));
        });
        QVERIFY(m_form->features().capture.active());
        // Closing the endpoint has to end the capture too, without a stop of its own.
        click(m_form->stopButton);
        QVERIFY(!m_form->features().capture.active());
    }

    void failedCaptureWriteEndsCaptureOnceAndReceivingGoesOn()
    {
        BoxWatcher boxes;
        // /dev/full can be opened, but every write to it fails for lack of space, so the capture
        // starts and then breaks on writing.
        runAsMenuEntry(*m_form,
                       [&] { m_form->features().capture.start(QStringLiteral("/dev/full")); });
        QVERIFY(m_form->features().capture.active());
        LoopbackPeer peer;
        // 50 * 8192 bytes is about 400 kB, enough to get past any small write buffer and meet the
        // failure while datagrams are still coming in.
        for (int i = 0; i < 50; ++i)
            QVERIFY(peer.sendTo(m_port, std::string(8192, 'c')));
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->features().capture.active(), 5000);
        QTRY_COMPARE(boxes.seen.size(), 1);
        QVERIFY(shownLines(*m_form, 50));
        QCOMPARE(m_form->features().statistics.figures().counters.received, 50u);
        QVERIFY(m_form->features().endpoint.Active());
        // Gives a second failure box time to appear; the check after it makes sure that none has.
        QTest::qWait(100);
        QCOMPARE(boxes.seen.size(), 1);
    }

    // A FIFO as the target: the capture starts with no reader, the window
    // goes on while nobody reads, the reader gets one header and every
    // record, and a reader that leaves ends the capture with one box.
    void captureIntoAFifoNeverWaitsForItsReader()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(u"capture.fifo"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        BoxWatcher boxes;
        runAsMenuEntry(*m_form, [&] { m_form->features().capture.start(fifo); });
        QVERIFY(m_form->features().capture.active());
        LoopbackPeer peer;
        constexpr int Batch = 40;
        const std::string payload(8192, 'p');
        // No reader has opened the FIFO so far; the window must still take in and show the whole
        // batch.
        for (int i = 0; i < Batch; ++i)
            QVERIFY(peer.sendTo(m_port, payload));
        QVERIFY(shownLines(*m_form, Batch));

        // O_NONBLOCK makes the reads in readFifo return at once when the FIFO is empty, so the
        // event loop gets its turn.
        net::FileDescriptor reader(
            ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        QVERIFY(reader.valid());
        // More than the pipe holds, while the reader takes nothing.
        for (int i = 0; i < Batch; ++i)
            QVERIFY(peer.sendTo(m_port, payload));
        QVERIFY(shownLines(*m_form, 2 * Batch));
        // A record is a 16 byte record header, 28 bytes of IP and UDP headers and the payload: 16
        // + 28 + 8192 = 8236. With the file header the 80 records make 24 + 80 * 8236 = 658904
        // bytes.
        const qsizetype record = 16 + 28 + qsizetype(payload.size());
        const QByteArray stream = readFifo(reader.get(), 24 + 2 * Batch * record);
        // The exact size shows that no record was dropped while nobody read and that the file
        // header came only once.
        QCOMPARE(stream.size(), 24 + 2 * Batch * record);
        QCOMPARE(stream.left(4), QByteArray("\x4d\x3c\xb2\xa1", 4));
        QVERIFY(stream.endsWith(QByteArray::fromStdString(payload)));
        QVERIFY(m_form->features().capture.active());
        QVERIFY(boxes.seen.isEmpty());

        ::signal(SIGPIPE, SIG_IGN); // as the program does
        // Closes the only reader. With SIGPIPE ignored, a later write fails with an error instead
        // of ending the process.
        reader = net::FileDescriptor();
        // The capture notices the missing reader only when it writes, so there has to be traffic.
        // Up to 100 rounds of 50 ms give it about 5 s.
        for (int i = 0; i < 100 && m_form->features().capture.active(); ++i) {
            QVERIFY(peer.sendTo(m_port, "after the reader"));
            QTest::qWait(50);
        }
        QVERIFY(!m_form->features().capture.active());
        QTRY_COMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("操作失败！"));
        QVERIFY(m_form->features().endpoint.Active());
    }

    void captureThatCannotStartChangesNothing()
    {
        BoxWatcher boxes;
        runAsMenuEntry(*m_form, [&] {
            m_form->features().capture.start(QStringLiteral("/nonexistent/folder/in.pcap"));
        });
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("操作失败！"));
        QVERIFY(!m_form->features().capture.active());
    }

    void repeatSendsExactlyCountInOrder()
    {
        LoopbackPeer peer;
        setText(m_form->peerAddressEdit, QStringLiteral("127.0.0.1"));
        setText(m_form->peerPortEdit, QString::number(peer.port()));
        m_form->sendBox->setPlainText(QStringLiteral("beat"));
        runAsMenuEntry(*m_form, [&] { m_form->features().repeatSend.start(5, 20); });
        QVERIFY(m_form->features().repeatSend.active());
        std::unique_ptr<QMenu> menu(m_form->makeMenu(MenuHost::SendBox));
        QVERIFY(actionTexts(*menu).contains(QStringLiteral("停止定时发送")));
        // The repeat is driven by the event loop, so it has to run to its end before the blocking
        // receives below; the datagrams wait in the peer's socket meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->features().repeatSend.active(), 10000);
        for (int i = 0; i < 20; ++i) {
            const auto got = peer.receive(1000ms);
            QVERIFY2(got, qPrintable(QString::number(i)));
            QCOMPARE(got->data, std::string("beat"));
            QCOMPARE(got->port, m_port);
        }
        // No 21st datagram may follow.
        QVERIFY(!peer.receive(100ms));
        QCOMPARE(m_form->features().repeatSend.fired(), 20);
        QCOMPARE(m_form->features().statistics.figures().counters.sent, 20u);
    }

    void repeatReadsTheBoxAtEveryBeatAndStopsAtFirstFailure()
    {
        LoopbackPeer peer;
        setText(m_form->peerAddressEdit, QStringLiteral("127.0.0.1"));
        setText(m_form->peerPortEdit, QString::number(peer.port()));
        m_form->sendBox->setPlainText(QStringLiteral("first"));
        BoxWatcher boxes;
        // A count of 0 sets no end: the repeat goes on until something stops it.
        runAsMenuEntry(*m_form, [&] { m_form->features().repeatSend.start(10, 0); });
        QVERIFY(receiveWhileRunning(peer));
        m_form->sendBox->setPlainText(QStringLiteral("second"));
        std::optional<Received> got;
        // Beats sent before the box was changed may still be waiting at the peer, so any number of
        // "first" is skipped. Whatever comes next must be "second".
        do {
            got = receiveWhileRunning(peer);
            QVERIFY(got);
        } while (got->data == "first");
        QCOMPARE(got->data, std::string("second"));

        // The address boxes are read at the beat as well: a port that cannot be read makes the
        // next one fail, and that ends the repeat.
        setText(m_form->peerPortEdit, QStringLiteral("no port"));
        QTRY_VERIFY(!m_form->features().repeatSend.active());
        QTRY_COMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("操作失败！"));
        // Time for about five more beats at 10 ms, none of which may bring up another box.
        QTest::qWait(50);
        QCOMPARE(boxes.seen.size(), 1);
    }

    void repeatOutOfRangeChangesNothing_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("count");
        // clang-format off
        QTest::newRow("interval 0") << "0" << "1";
        // One millisecond more than the 3600000 of an hour.
        QTest::newRow("interval over an hour") << "3600001" << "1";
        QTest::newRow("interval not a number") << "fast" << "1";
        QTest::newRow("count negative") << "10" << "-1";
        QTest::newRow("count not a number") << "10" << "many";
        // clang-format on
    }

    void repeatOutOfRangeChangesNothing()
    {
        QFETCH(QString, interval);
        QFETCH(QString, count);
        BoxWatcher boxes;
        askToRepeat(*m_form, interval, count);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("操作失败！"));
        QVERIFY(!m_form->features().repeatSend.active());
        QCOMPARE(m_form->features().statistics.figures().counters.sent, 0u);
    }

    void loadFromItsDialog_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("arrive"); // -1: refused with the failure box
        // clang-format off
        QTest::newRow("a count") << u"127.0.0.1"_s << QStringList{"0", "32", "1400", "50", "0"} << 50;
        // A count of 0 leaves the end to the duration: 1000 a second for 100 ms makes 100
        // datagrams.
        QTest::newRow("a duration") << u"127.0.0.1"_s << QStringList{"1000", "64", "64", "0", "100"} << 100;
        QTest::newRow("probe below its header") << u"127.0.0.1"_s << QStringList{"1000", "16", "64", "10", "0"} << -1;
        // One more than 65507, the largest UDP payload over IPv4: 65535 less 20 and 8 bytes of
        // headers.
        QTest::newRow("above a datagram") << u"127.0.0.1"_s << QStringList{"1000", "64", "65508", "10", "0"} << -1;
        QTest::newRow("rate too high") << u"127.0.0.1"_s << QStringList{"10000001", "64", "64", "10", "0"} << -1;
        QTest::newRow("a name that cannot be resolved") << u"nowhere.invalid"_s << QStringList{"1000", "64", "64", "10", "0"} << -1;
        // clang-format on
    }

    // The destination boxes' address, resolved before anything goes out.
    void loadFromItsDialog()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, texts);
        QFETCH(int, arrive);
        LoopbackPeer peer;
        FeatureSet &features = m_form->features();
        // Stands in for the system's name lookup, so the row with the unknown name gives the same
        // result on any machine and asks no name server. It must be in place before the load
        // starts.
        features.endpoint.setHostLookup([](const std::string &name) {
            if (name == "127.0.0.1")
                return net::LookupResult{{net::Ipv4Address{{127, 0, 0, 1}}}, 0, {}, {}};
            return net::LookupResult{{}, -2, "Name or service not known", {}};
        });
        setText(m_form->peerAddressEdit, host);
        setText(m_form->peerPortEdit, QString::number(peer.port()));
        BoxWatcher boxes;
        askToLoad(*m_form, texts);
        // A refused load shows one box, stays inactive and has sent nothing, neither by the
        // window's count nor at the peer.
        if (arrive < 0) {
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen.first().text, QStringLiteral("操作失败！"));
            QVERIFY(!features.pacedLoad.active());
            QCOMPARE(features.statistics.figures().counters.sent, 0u);
            QVERIFY(!peer.receive(50ms));
            return;
        }
        QVERIFY(boxes.seen.isEmpty());
        // Waits for the load to end first; the datagrams are then read from the peer's socket
        // buffer without the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!features.pacedLoad.active(), 10000);
        for (int i = 0; i < arrive; ++i) {
            const auto got = peer.receive(1000ms);
            QVERIFY2(got, qPrintable(QString::number(i)));
            const std::optional<net::Probe> probe = net::readProbe(got->data);
            QVERIFY(probe);
            // Sequence numbers start at 0 and go up by one, so a lost, repeated or swapped probe
            // shows up here.
            QCOMPARE(probe->sequence, std::uint64_t(i));
            QCOMPARE(got->port, m_port);
        }
        QVERIFY(!peer.receive(50ms));
        QCOMPARE(features.statistics.figures().counters.sent, std::uint64_t(arrive));
    }

    // 停止 closes the endpoint, which ends an endless load at once; what it
    // sent stays counted. Its sent lines are no more than the log shows.
    void stopEndsAnEndlessLoad()
    {
        LoopbackPeer peer;
        FeatureSet &features = m_form->features();
        features.sentLines.setShown(true);
        setText(m_form->peerAddressEdit, u"127.0.0.1"_s);
        setText(m_form->peerPortEdit, QString::number(peer.port()));
        // Count and duration are both 0, so the load has no end of its own.
        askToLoad(*m_form, {"0", "64", "64", "0", "0"});
        QVERIFY(features.pacedLoad.active());
        std::unique_ptr<QMenu> menu(m_form->makeMenu(MenuHost::SendBox));
        QVERIFY(actionTexts(*menu).contains(QStringLiteral("停止负载")));
        // The note appears once sent lines are being left out of the log, so the stop comes while
        // the load is ahead of what the log shows.
        QTRY_VERIFY(features.sentLines.progressNote().startsWith(u"显示发送略去 "_s));
        click(m_form->stopButton);
        QVERIFY(!features.endpoint.Active());
        // The endpoint is closed at once, but the load may take a little longer to report its end,
        // hence the retry. Its progress is read only after that, when the figures no longer
        // change.
        QTRY_VERIFY(!features.pacedLoad.active());
        const net::LoadProgress last = features.pacedLoad.progress();
        QVERIFY(!last.running);
        QVERIFY(last.sent > 0);
        QCOMPARE(features.statistics.figures().counters.sent, last.sent);
        m_form->showReceived();
        // The log must stay bounded however much was sent.
        QVERIFY(m_form->receiveLog->blockCount() <= ReceiveLog::KeptLines + 1000);
    }

    // 往返测量… asks as 负载发送… does; while it runs its entry stops it, and
    // the echoes that never came back are told lost once it has ended.
    void roundTripsFromTheirDialog()
    {
        LoopbackPeer echo;
        FeatureSet &features = m_form->features();
        setText(m_form->peerAddressEdit, u"127.0.0.1"_s);
        setText(m_form->peerPortEdit, QString::number(echo.port()));
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<NumbersDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Sets only the first and the fourth field, the rate and the count, and leaves the
            // dialog's own values in the others.
            for (const auto &[i, text] : {std::pair{0, "200"}, {3, "0"}})
                dialog->edit(i)->setText(QString::fromLatin1(text));
            dialog->accept();
        });
        std::unique_ptr<QMenu> menu(m_form->makeMenu(MenuHost::SendBox));
        actionNamed(*menu, u"往返测量…"_s)->trigger();
        QVERIFY(features.roundTrips.active());
        // Every other probe comes back.
        int answered = 0;
        // Takes 40 probes and sends back those with an even index, 20 of them. Receiving has to
        // keep the event loop running, or the window would send no further probes.
        for (int seen = 0; seen < 40; ++seen) {
            const std::optional<Received> got = receiveWhileRunning(echo);
            QVERIFY(got);
            // answered counts only echoes that were really sent, so the expected figures stay
            // right if a send fails.
            if (seen % 2 == 0 && echo.sendTo(got->port, got->data))
                ++answered;
        }
        // The menu is built again because its entries depend on what is running.
        menu.reset(m_form->makeMenu(MenuHost::SendBox));
        QVERIFY(!actionTexts(*menu).contains(u"往返测量…"_s));
        actionNamed(*menu, u"停止往返测量"_s)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!features.roundTrips.active(), 5000);
        const std::uint64_t sent = features.roundTrips.sent();
        // More may have gone out between the last one taken and the stop, so the expected text is
        // worked out from the real number: with 43 sent and 20 answered, 23 are lost.
        QVERIFY(sent >= 40);
        QVERIFY2(features.roundTrips.progressNote().startsWith(
                     QStringLiteral("往返 发 %1 回 %2 丢失 %3, ")
                         .arg(sent)
                         .arg(answered)
                         .arg(sent - answered)),
                 qPrintable(features.roundTrips.progressNote()));
        menu.reset(m_form->makeMenu(MenuHost::SendBox));
        QVERIFY(actionTexts(*menu).contains(u"往返测量…"_s));
    }

    void exitEndsARepeat()
    {
        LoopbackPeer peer;
        setText(m_form->peerAddressEdit, QStringLiteral("127.0.0.1"));
        setText(m_form->peerPortEdit, QString::number(peer.port()));
        runAsMenuEntry(*m_form, [&] { m_form->features().repeatSend.start(1, 0); });
        QVERIFY(m_form->features().repeatSend.active());
        // At least one beat has arrived, so the repeat is truly under way when the window is
        // closed.
        QVERIFY(receiveWhileRunning(peer));
        click(m_form->quitButton);
        QVERIFY(!m_form->isVisible());
        QVERIFY(!m_form->features().repeatSend.active());
        m_form.reset();
        // With the window destroyed, first takes whatever was already on its way; only then does
        // silence prove that nothing sends any more.
        while (peer.receive(0ms)) { }
        QVERIFY(!peer.receive(100ms));
    }

private:
    std::unique_ptr<TestWindow> m_form;
    // The port the system gave the window's endpoint in init; peers send to it, and what the
    // window sends must come from it.
    std::uint16_t m_port = 0;
};

// The class has Q_OBJECT in a .cpp file, so its moc output has to be included below, after the
// class definition.
TAMSEL_WINDOW_TEST_MAIN(TestFeatures)

#include "tst_features.moc"
