// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "loopback.h"
#include "net/probe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing;

// The program without a window, run as a script runs it: arguments in,
// lines and a status out, against plain sockets on loopback.
class TestWindowlessRun : public QObject
{
    Q_OBJECT

private slots:
    void sendAndWaitForTheAnswer();
    void sendsAndShowsInTheEncoding();
    void silentPeerEndsAfterTheWait();
    void endsWithStatus_data();
    void endsWithStatus();
    void busyPortIsANetworkFailure();
    void sendsStandardInput_data();
    void sendsStandardInput();
    void expectCountsDatagrams();
    void refusalEndsAnExpectingRun();
    void refusalsUnderALoadAreToldWithACount();
    void needsNoDisplay();
    void windowWithoutDisplaySaysSo();
    void endsOnSignalWithTheExitLine_data();
    void endsOnSignalWithTheExitLine();
    void fullStandardOutputFails();
    void failedRepeatCounts();
    void fieldsAreFilledForEachRepeat();
    void exitLineNeverWaits();
    void namesWhatWasTyped_data();
    void namesWhatWasTyped();
    void closedDescriptorsAreEmpty_data();
    void closedDescriptorsAreEmpty();
    void capturesToStandardOutput();
    void refusesCaptureThatTakesNoWrites();
    void capturesIntoAPipeWithOneHeader();
    void readerThatLeavesEndsTheCapture();
    void pipeWithoutReaderWaitsForIt();
    void tooMuchForNoReaderEndsTheCapture();
    void captureHoldsEveryDatagramCounted();
    void sendsAFileInChunks_data();
    void sendsAFileInChunks();
    void fileThatShrinksEndsTheRun();
    void measuresIntoJsonLinesOnly();
    void measuresQuietlyAsText();
    void loadsWhatWasAsked_data();
    void loadsWhatWasAsked();
    void timesRoundTrips_data();
    void timesRoundTrips();
    void sendsSavedPayloads_data();
    void sendsSavedPayloads();
};

namespace {

// Read before main() runs. It is also used below as the path of a file that surely exists and can
// be read.
const QString program = qEnvironmentVariable("TAMSELUDP_PROGRAM");
// Limits both the wait for an end and the wait for a bound port. A run's own --wait of 20000 stays
// below it, so that a run which misses its datagrams ends with its own status rather than as a
// timeout here.
constexpr int FinishMs = 30000;

// Whether a socket is bound to the port, read from the system's table so
// that looking cannot disturb the run's own bind.
bool portBound(std::uint16_t port)
{
    // The tables print ports as four upper-case hex digits after a colon: 8000 is looked for as
    // ":1F40" and 80 as ":0050". The colon keeps the match to the whole port.
    const QString local = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const char *table : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &row : file.readAll().split('\n')) {
            const QList<QByteArray> fields = row.simplified().split(' ');
            // The second column is the local address. The heading row has a word there, and the
            // empty piece after the last line break has no second column, so neither can match.
            if (fields.size() > 1 && QString::fromLatin1(fields[1]).endsWith(local))
                return true;
        }
    }
    return false;
}

// Waits until the run's endpoint is open, so that what is sent next is
// received rather than refused.
bool waitUntilBound(std::uint16_t port)
{
    // Looks every 20 ms for up to FinishMs. The port counts as bound whichever process holds it,
    // so callers pick a port that nothing else uses. QTest::qWait keeps the event loop going,
    // which lets QProcess collect the run's output meanwhile.
    QElapsedTimer waited;
    waited.start();
    while (!portBound(port)) {
        if (waited.elapsed() > FinishMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// No display, no platform: nothing of Qt's GUI can start.
QProcessEnvironment environmentWithoutDisplay(const QTemporaryDir &runtimeDir)
{
    // Starts from the caller's environment, so that variables the program needs stay in place. The
    // folder given as XDG_RUNTIME_DIR keeps Qt from warning on standard error, which many tests
    // compare to the letter.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    return environment;
}

// One run of the program, started by the constructor and waited for by finished(). The readers
// out() and err() take what has come so far and leave nothing behind, so a test that looks at the
// text twice must keep it in a variable. Standard output and standard error stay separate.
class Run
{
public:
    explicit Run(const QStringList &arguments)
    {
        m_process.setProcessEnvironment(environmentWithoutDisplay(m_runtimeDir));
        m_process.start(program, arguments);
    }
    QProcess &process() { return m_process; }
    // QProcess returns false here when the process has already been seen to end. A test that ran
    // the event loop or waited before must therefore look at the state first.
    bool finished() { return m_process.waitForFinished(FinishMs); }
    QString out() { return QString::fromUtf8(m_process.readAllStandardOutput()); }
    QString err() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    // Declared before the process so that it is destroyed after it: QProcess kills a program still
    // running in its destructor, and the folder goes once nothing uses it.
    QTemporaryDir m_runtimeDir;
    QProcess m_process;
};

QString to(const LoopbackPeer &peer)
{
    return QStringLiteral("127.0.0.1:%1").arg(peer.port());
}

// "HH:MM:SS.uuuuuu ← 127.0.0.1:PORT LENGTH PAYLOAD"
QRegularExpression lineFrom(std::uint16_t port, int length, const QString &payload)
{
    // The anchors make the pattern match the whole line, and the length is in bytes, not in
    // characters shown. The payload is escaped and filled in last, so that neither a regular
    // expression's signs nor a "%1" in it is taken for more than text.
    return QRegularExpression(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{6} ← 127\\.0\\.0\\.1:%1 %2 %3$")
            .arg(port)
            .arg(length)
            .arg(QRegularExpression::escape(payload)));
}

// Holds the whole text from the first character to the final line break, so anything printed
// beside the exit line makes it fail. Tests that split the text into lines must put the line break
// back before matching.
const QString exitLinePattern = QStringLiteral(
    "^received=\\d+ received_bytes=\\d+ shown=\\d+ dropped_queue=\\d+ dropped_long=\\d+ "
    "ignored_empty=\\d+ receive_errors=\\d+ sent=\\d+ sent_bytes=\\d+ send_failures=\\d+ "
    "dropped_closing=\\d+ refused=\\d+\\n$");

constexpr int PcapFileHeader = 24;

// Reads from fd until it has count bytes or limit has passed.
QByteArray readPipe(int fd, qsizetype count, std::chrono::milliseconds limit = 10000ms)
{
    // A read of 0 bytes, as when no writer has opened the pipe yet, does not end the loop; only
    // the count or the deadline does. One read can take up to 4096 bytes, so the result may be
    // longer than count, and callers compare its size to find out whether more was written than
    // expected.
    QByteArray got;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        if (!readable(fd, 50ms))
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
    }
    return got;
}

// A named pipe with its reader open before the program writes to it.
struct NamedPipe
{
    // The pipe lies in a temporary folder of its own. A failure to make it is kept in made, since
    // a constructor cannot end the test; callers check it, and the reader too, before they start
    // the program.
    explicit NamedPipe(bool withReader = true)
    {
        path = directory.filePath(QStringLiteral("capture.fifo"));
        made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (withReader)
            openReader();
    }
    void openReader()
    {
        // With O_NONBLOCK a pipe opens for reading at once, without a writer. A blocking open
        // would wait for the program's end of the pipe, which is not started yet.
        reader = net::FileDescriptor(
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    }
    QTemporaryDir directory;
    QString path;
    bool made = false;
    net::FileDescriptor reader;
};

// The number of records in a pcap file's bytes; -1 when they end inside one.
int pcapRecords(const QByteArray &file)
{
    constexpr int RecordHeader = 16;
    int records = 0;
    // Walks from header to header; the captured length lies 8 bytes into each record's 16. A file
    // of 268 bytes with a first record of 228 gives 24 + 16 + 228 = 268 and so 1. Bytes left over,
    // a record reaching past the end or a file shorter than its header leave the position off the
    // size, which gives -1.
    qsizetype at = PcapFileHeader;
    while (at + RecordHeader <= file.size()) {
        quint32 captured = 0;
        // Copied out because a record can begin at any byte, and read in this machine's own byte
        // order.
        std::memcpy(&captured, file.constData() + at + 8, sizeof captured);
        at += RecordHeader + qsizetype(captured);
        ++records;
    }
    return at == file.size() ? records : -1;
}

// The count named in the exit line ("received=N ..."); -1 without one.
qint64 exitLineCount(const QString &errors, const QString &name)
{
    // The word boundary and the "=" hold the name whole: "received" does not match
    // "received_bytes=", and "bytes" would not match there either, as an underscore counts as part
    // of a word.
    const QRegularExpressionMatch found =
        QRegularExpression(QStringLiteral("\\b%1=(\\d+)").arg(name)).match(errors);
    return found.hasMatch() ? found.captured(1).toLongLong() : -1;
}

std::string probe(std::uint64_t sequence)
{
    // Only the sequence differs between the probes made here. The first number is the stream that
    // the reports show as "00c0ffee", and the 40 bytes are above the 32 that a probe needs at
    // least.
    std::string datagram(40, '\0');
    net::writeProbe(datagram, {0x00C0FFEE, sequence, 1'000'000'000});
    return datagram;
}

// Sends a stream with sequence 2 missing and 3 doubled, and a datagram that
// is no probe, to a run that ends once it has them all.
void sendMeasuredStream(std::uint16_t port)
{
    // Five datagrams leave here, which is why the runs ask for --expect 5: the one that is no
    // probe counts towards it as well. The reports then have sequences 0, 1 and 3 received, 2 lost
    // and one duplicate. A QVERIFY that fails here returns from this helper alone; the calling
    // test goes on to its own checks.
    LoopbackPeer peer;
    QVERIFY(waitUntilBound(port));
    for (std::uint64_t sequence : {0, 1, 3, 3})
        QVERIFY(peer.sendTo(port, probe(sequence)));
    QVERIFY(peer.sendTo(port, "no probe"));
}

// In the order in which they must stand in a line: the tests look for each key behind the one
// before it, so a new key belongs at its place in the output and not just at the end.
const QStringList reportKeys = {"type",     "stream",       "start",     "end",     "received",
                                "lost",     "duplicated",   "reordered", "too_old", "jitter_us",
                                "delay_us", "delay_var_us", "rate_pps",  "rate_bps"};

} // namespace

void TestWindowlessRun::sendAndWaitForTheAnswer()
{
    LoopbackPeer peer;
    Run run({"-n", "--to", to(peer), "-d", "hello", "-w", "20000", "--expect", "1"});
    const auto asked = peer.receive(10000ms);
    QVERIFY(asked);
    QCOMPARE(asked->data, std::string("hello"));
    // Goes to the port the question came from, so the run must listen for the answer on the socket
    // it sent with. The answer is 6 + 2 + 4 + 1 = 13 bytes, the length expected in the line below.
    QVERIFY(peer.sendTo(asked->port, "answer\r\nline\x01"));
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 0);
    const QStringList lines = run.out().split(u'\n');
    // One line of output and the empty piece after its line break. The CR and LF of the payload
    // are shown as marks, so they cannot split the line in two.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lineFrom(peer.port(), 13, QStringLiteral("answer<CR><LF>line<SOH>"))
                 .match(lines[0])
                 .hasMatch(),
             qPrintable(lines[0]));
    QCOMPARE(lines[1], QString());
    QCOMPARE(run.err(), QString());
}

// --data goes out in the encoding and the answer is read in it, each byte
// it cannot read as a mark.
void TestWindowlessRun::sendsAndShowsInTheEncoding()
{
    LoopbackPeer peer;
    Run run({"-n", "--to", to(peer), "--encoding", "GB18030", "-d", "温度", "-w", "20000",
             "--expect", "1"});
    const auto asked = peer.receive(10000ms);
    QVERIFY(asked);
    // Two characters in four bytes of GB18030; in UTF-8 they would be six.
    QCOMPARE(asked->data, std::string("\xCE\xC2\xB6\xC8"));
    QVERIFY(peer.sendTo(asked->port, "\xB6\xC8\xFF\r\n\x1b"));
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 0);
    const QStringList lines = run.out().split(u'\n');
    QCOMPARE(lines.size(), 2);
    // The first two bytes of the answer make one character, 0xFF begins none and is shown as its
    // value, and the last three are control characters. The length stays 6, counted in bytes
    // before decoding.
    QVERIFY2(lineFrom(peer.port(), 6, QStringLiteral("度<0xFF><CR><LF><ESC>"))
                 .match(lines[0])
                 .hasMatch(),
             qPrintable(lines[0]));
}

void TestWindowlessRun::silentPeerEndsAfterTheWait()
{
    LoopbackPeer peer;
    // Hex input of two pairs gives sent_bytes=2. An answer that was asked for and did not come
    // ends the run with status 1, apart from 2 for a bad command line and 3 for a network failure.
    // The exit line goes to standard error, which leaves standard output empty.
    Run run({"-n", "--to", to(peer), "-x", "-d", "01 02", "-w", "200", "--expect", "1",
             "--statistics"});
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 1);
    QCOMPARE(run.out(), QString());
    const QString err = run.err();
    QVERIFY2(QRegularExpression(exitLinePattern).match(err).hasMatch(), qPrintable(err));
    QVERIFY(err.contains(QStringLiteral(" sent=1 sent_bytes=2 ")));
    // The datagram is still there after the run has ended: it waits in the peer's socket until it
    // is read.
    const auto got = peer.receive(1000ms);
    QVERIFY(got);
    QCOMPARE(got->data, std::string("\x01\x02"));
}

void TestWindowlessRun::endsWithStatus_data()
{
    // Rows with status 3 leave err empty, because the reason in the message comes from the system
    // and differs between machines; endsWithStatus() then checks how the line begins. The other
    // rows give the whole text, and an empty one means that nothing may be printed.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");

    // clang-format off
    QTest::newRow("bad option") << QStringList{"-n", "--bogus"} << 2 << "tamseludp: unknown option \"--bogus\"\n";
    QTest::newRow("bad option beside Qt's") << QStringList{"-n", "-platform", "xcb", "--bogus"} << 2 << "tamseludp: unknown option \"--bogus\"\n";
    QTest::newRow("nothing to do") << QStringList{"-n"} << 2 << "tamseludp: --no-window: nothing to do without --listen or --data\n";
    QTest::newRow("option twice") << QStringList{"-n", "-l", "0", "-l", "0"} << 2 << "tamseludp: option given twice: \"-l\"\n";
    QTest::newRow("data not hex") << QStringList{"-n", "--to", "127.0.0.1:9", "-x", "-d", "4G"} << 2 << "tamseludp: --data: not hex pairs: \"4G\"\n";
    QTest::newRow("unknown encoding") << QStringList{"-n", "-l", "0", "--encoding", "no-such"} << 2 << "tamseludp: --encoding: unknown encoding: \"no-such\"\n";
    QTest::newRow("data the encoding cannot carry") << QStringList{"-n", "--to", "127.0.0.1:9", "--encoding", "ISO-8859-1", "-d", "a中"} << 2 << "tamseludp: --data: U+4E2D cannot be sent in ISO-8859-1\n";
    QTest::newRow("data file missing") << QStringList{"-n", "--to", "127.0.0.1:9", "--data-file", "/nonexistent/file"} << 2 << "tamseludp: --data-file: cannot read \"/nonexistent/file\": No such file or directory\n";
    // Names under .invalid are reserved and never resolve, so this does not depend on the network
    // the test runs in.
    QTest::newRow("name that does not resolve") << QStringList{"-n", "--to", "no-such-host.invalid:9", "-d", "a"} << 3 << QString();
    QTest::newRow("Qt's options ignored") << QStringList{"-n", "-platform", "xcb", "-style", "fusion", "-l", "0", "-w", "1"} << 0 << QString();
    QTest::newRow("send-file missing") << QStringList{"-n", "--to", "127.0.0.1:9", "--send-file", "/nonexistent/f"} << 2 << "tamseludp: --send-file: not a readable file: \"/nonexistent/f\"\n";
    // The program's own file serves as one that can be read, so the run gets past the check of the
    // path and fails at the sending.
    QTest::newRow("send-file to port 0") << QStringList{"-n", "--to", "127.0.0.1:0", "--send-file", program} << 3 << QString();
    QTest::newRow("wait without traffic") << QStringList{"-n", "-l", "0", "-w", "1"} << 0 << QString();
    QTest::newRow("expect 0") << QStringList{"-n", "-l", "0", "--expect", "0"} << 2 << "tamseludp: --expect: not 1 or more: \"0\"\n";
    QTest::newRow("load to a name that does not resolve") << QStringList{"-n", "--to", "no-such-host.invalid:9", "--load", "--count", "5"} << 3 << QString();
    QTest::newRow("load of probes too small") << QStringList{"-n", "--to", "127.0.0.1:9", "--load", "--size", "8-64"} << 2 << "tamseludp: --size: a probe takes at least 32 bytes: \"8-64\"\n";
    // The largest payload of a UDP datagram over IPv4 is 65535 - 20 - 8 = 65507 bytes, so this is
    // one too many.
    QTest::newRow("load above a datagram") << QStringList{"-n", "--to", "127.0.0.1:9", "--load", "--size", "65508"} << 2 << "tamseludp: --size: not from 1 to 65507: \"65508\"\n";
    // clang-format on
}

void TestWindowlessRun::endsWithStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, err);
    Run run(arguments);
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process().exitCode(), status);
    const QString told = run.err();
    // One line break in all means one message: a failure told a second time would be found here.
    if (status == 3)
        QVERIFY2((told.startsWith(QStringLiteral("tamseludp: send to "))
                  || told.startsWith(QStringLiteral("tamseludp: load to ")))
                     && told.count(u'\n') == 1,
                 qPrintable(told));
    else
        QCOMPARE(told, err);
    QCOMPARE(run.out(), QString());
}

void TestWindowlessRun::busyPortIsANetworkFailure()
{
    // The socket must stay open until the run has ended, or the port would be free again and the
    // run would listen on it. Asking for port 0 lets the system choose one, which localPort() then
    // reads back.
    net::FileDescriptor taken = net::openBoundUdpSocket(0);
    const std::uint16_t port = net::localPort(taken.get());
    Run run({"-n", "-l", QString::number(port), "--statistics"});
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 3);
    const QStringList err = run.err().split(u'\n');
    // The message, the exit line and the empty piece after the last line break: the counts are
    // printed although the run never got to listen.
    QCOMPARE(err.size(), 3);
    QVERIFY2(err[0].startsWith(QStringLiteral("tamseludp: --listen %1: ").arg(port)),
             qPrintable(err[0]));
    QVERIFY(QRegularExpression(exitLinePattern).match(err[1] + u'\n').hasMatch());
}

void TestWindowlessRun::sendsStandardInput_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("sent");

    // clang-format off
    QTest::newRow("raw bytes") << QStringList{} << QByteArray("a\0b\r\n\xff", 6) << QByteArray("a\0b\r\n\xff", 6);
    // Blanks, tabs and line breaks between the pairs are passed over, pairs may touch, and both
    // cases of the letters count: 41 42 0d 0A are the four bytes sent.
    QTest::newRow("hex text") << QStringList{"-x"} << QByteArray("41 42\n\t0d0A ") << QByteArray("AB\r\n");
    QTest::newRow("largest datagram") << QStringList{} << QByteArray(65507, 'x') << QByteArray(65507, 'x');
    // clang-format on
}

void TestWindowlessRun::sendsStandardInput()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, sent);
    LoopbackPeer peer;
    Run run(QStringList{"-n", "--to", to(peer), "-d", "-"} + options);
    run.process().write(input);
    // The program reads its input to the end before it sends, and without this the end would never
    // come.
    run.process().closeWriteChannel();
    QVERIFY(run.finished());
    QCOMPARE(run.err(), QString());
    QCOMPARE(run.process().exitCode(), 0);
    const auto got = peer.receive(1000ms);
    QVERIFY(got);
    QCOMPARE(QByteArray::fromStdString(got->data), sent);
    // The whole input must go out as one datagram, with no second one behind it.
    QVERIFY(!peer.receive(0ms));
}

void TestWindowlessRun::expectCountsDatagrams()
{
    LoopbackPeer peer;
    const std::uint16_t port = freePort();
    // Four datagrams are sent for --expect 3: the empty one is neither counted nor shown. If it
    // were counted, the run would have its three at 0x7F, and the line for 0x80 would not come.
    Run run({"-n", "-l", QString::number(port), "--expect", "3", "--hex-display", "-w", "20000"});
    QVERIFY(run.process().waitForStarted());
    QVERIFY(waitUntilBound(port));
    QVERIFY(peer.sendTo(port, "first"));
    QVERIFY(peer.sendTo(port, ""));
    QVERIFY(peer.sendTo(port, "\x7f"));
    QVERIFY(peer.sendTo(port, "\x80"));
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 0);
    const QStringList lines = run.out().split(u'\n');
    // Three lines and the empty piece after the last line break.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lineFrom(peer.port(), 5, QStringLiteral("66 69 72 73 74")).match(lines[0]).hasMatch());
    QVERIFY(lines[1].endsWith(QStringLiteral(" 1 7F")));
    QVERIFY2(lineFrom(peer.port(), 1, QStringLiteral("80")).match(lines[2]).hasMatch(),
             qPrintable(lines[2]));
}

// Its --wait outlasts the time the test waits for the end.
void TestWindowlessRun::refusalEndsAnExpectingRun()
{
    // Nothing listens on this port, so the system answers the datagram with a port unreachable
    // message, which on loopback comes back at once.
    const std::uint16_t closed = freePort();
    Run run({"-n", "--to", QStringLiteral("127.0.0.1:%1").arg(closed), "-d", "hello", "--expect",
             "1", "-w", QString::number(4 * FinishMs), "--statistics"});
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 3);
    QCOMPARE(run.out(), QString());
    const QStringList err = run.err().split(u'\n');
    QCOMPARE(err.size(), 3);
    QCOMPARE(err[0], QStringLiteral("tamseludp: 127.0.0.1:%1: port unreachable").arg(closed));
    QVERIFY2(QRegularExpression(exitLinePattern).match(err[1] + u'\n').hasMatch(),
             qPrintable(err[1]));
    // A refused datagram still counts as sent, since the system took it: refused goes up beside
    // sent, and send_failures stays 0.
    QVERIFY2(err[1].endsWith(QStringLiteral(" sent=1 sent_bytes=5 send_failures=0 "
                                            "dropped_closing=0 refused=1")),
             qPrintable(err[1]));
}

// Every refusal is told, the first at once and the rest with a count.
void TestWindowlessRun::refusalsUnderALoadAreToldWithACount()
{
    const std::uint16_t closed = freePort();
    // Without --expect a refusal does not end the run, hence status 0 here and 3 in the test
    // before. The 1500 ms of --wait leave time for the last refusals and for the line that adds
    // them up.
    Run run({"-n", "--to", QStringLiteral("127.0.0.1:%1").arg(closed), "--load", "--rate", "0",
             "--count", "3000", "-w", "1500", "--statistics"});
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 0);
    QStringList err = run.err().split(u'\n');
    QCOMPARE(err.takeLast(), QString());
    const QString exit = err.takeLast();
    // The load has its default size of 64 bytes: 3000 * 64 = 192000.
    QVERIFY2(exit.endsWith(QStringLiteral(" sent=3000 sent_bytes=192000 send_failures=0 "
                                          "dropped_closing=0 refused=3000")),
             qPrintable(exit));
    const QRegularExpression told(
        QStringLiteral("^tamseludp: 127\\.0\\.0\\.1:%1: port unreachable(?: \\((\\d+) times\\))?$")
            .arg(closed));
    std::uint64_t refusals = 0;
    for (const QString &line : err) {
        const QRegularExpressionMatch match = told.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // A line without a count stands for one refusal, so a single line followed by "(2999
        // times)" adds up to 3000. How the refusals are spread over the lines depends on the
        // timing and is left open.
        refusals += match.captured(1).isEmpty() ? 1 : match.captured(1).toULongLong();
    }
    QCOMPARE(refusals, 3000u);
}

void TestWindowlessRun::needsNoDisplay()
{
    QTemporaryDir runtimeDir;
    QProcess process;
    process.setProcessEnvironment(environmentWithoutDisplay(runtimeDir));
    process.start(program, {"--no-window", "--listen", "0", "--wait", "1"});
    QVERIFY(process.waitForFinished(FinishMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // Even a warning from Qt would fail this, so it also shows that the environment made above is
    // quiet.
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

void TestWindowlessRun::windowWithoutDisplaySaysSo()
{
    // No platform named, one that needs a display and one that does not exist: all three must end
    // with the same message. Qt by itself aborts the process when it can start no platform, which
    // would not be a normal exit.
    for (const QStringList &arguments :
         {QStringList{}, QStringList{"-platform", "xcb"}, QStringList{"-platform", "bogus"}}) {
        Run run(arguments);
        QVERIFY(run.finished());
        QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process().exitCode(), 1);
        QCOMPARE(run.err(),
                 QStringLiteral("tamseludp: no display to open the window on (use "
                                "--no-window, or -platform offscreen)\n"));
    }
}

void TestWindowlessRun::endsOnSignalWithTheExitLine_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The window's endpoint cannot open: its failure box waits for OK. The
// signal ends the box and the program, which prints its counts.
void TestWindowlessRun::endsOnSignalWithTheExitLine()
{
    QFETCH(int, signal);
    // Held open for the whole test so that the window cannot have the port.
    net::FileDescriptor taken = net::openBoundUdpSocket(0);
    const std::uint16_t port = net::localPort(taken.get());
    QTemporaryDir runtimeDir;
    QProcess process;
    QProcessEnvironment environment = environmentWithoutDisplay(runtimeDir);
    // Put back after environmentWithoutDisplay() has removed it: this test does need a window,
    // though not one on a screen.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(program, {"--statistics", "--listen", QString::number(port)});
    QVERIFY(process.waitForStarted());
    // Time for the box to open; a signal before it ends the program too.
    QTest::qWait(1500);
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(FinishMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // With a window the exit line goes to standard output; the runs without one print it on
    // standard error.
    QVERIFY2(QRegularExpression(exitLinePattern).match(out).hasMatch(), qPrintable(out));
}

// Only a reader that left ends the run quietly; a full disk is a failure.
void TestWindowlessRun::fullStandardOutputFails()
{
    if (::access("/dev/full", W_OK) != 0)
        QSKIP("no /dev/full here");
    LoopbackPeer peer;
    QTemporaryDir runtimeDir;
    QProcess process;
    process.setProcessEnvironment(environmentWithoutDisplay(runtimeDir));
    // Every write to /dev/full fails for want of space. --show-sent is needed as well: a run that
    // sends and waits for nothing would otherwise have no line to write.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(program, {"-n", "--to", to(peer), "--show-sent", "-d", "a"});
    QVERIFY(process.waitForFinished(FinishMs));
    QCOMPARE(process.exitCode(), 3);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QStringLiteral("tamseludp: standard output: No space left on device\n"));
}

// A repeated send that fails counts on the exit line as every failed send does.
void TestWindowlessRun::failedRepeatCounts()
{
    Run run(
        {"-n", "--to", "no-such-host.invalid:9", "-d", "a", "-i", "10", "-c", "3", "--statistics"});
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 3);
    const QStringList err = run.err().split(u'\n');
    QCOMPARE(err.size(), 3);
    QVERIFY2(err[0].startsWith(QStringLiteral("tamseludp: send to no-such-host.invalid:9: ")),
             qPrintable(err[0]));
    // One failure and not three: the run stops at the first send that fails, whatever --count
    // still allows.
    QVERIFY2(err[1].contains(QStringLiteral(" sent=0 sent_bytes=0 send_failures=1 ")),
             qPrintable(err[1]));
}

void TestWindowlessRun::fieldsAreFilledForEachRepeat()
{
    LoopbackPeer peer;
    // "{seq:1}" becomes the number of the repeat in one byte, starting at 0, and "{{" stands for a
    // single brace.
    Run run({"-n", "--fields", "--to", to(peer), "-d", "n{seq:1}{{", "-i", "10", "-c", "3"});
    for (const char number : {0, 1, 2}) {
        const auto got = peer.receive(10000ms);
        QVERIFY(got);
        // Built from a list of characters because the first number is a zero byte, which would end
        // a C string.
        QCOMPARE(got->data, (std::string{'n', number, '{'}));
    }
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 0);
}

// Standard error that takes nothing (a full pipe) does not hold the end:
// the exit line is dropped.
void TestWindowlessRun::exitLineNeverWaits()
{
    int ends[2];
    // Non-blocking, so that the loop below stops with an error once the pipe is full instead of
    // waiting for room. The reader is never read but has to stay open: without it the program's
    // write would fail at once rather than find a full pipe.
    QCOMPARE(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const net::FileDescriptor reader(ends[0]);
    const net::FileDescriptor writer(ends[1]);
    const QByteArray filling(4096, 'f');
    while (::write(writer.get(), filling.constData(), filling.size()) > 0) { }
    QTemporaryDir runtimeDir;
    QProcess process;
    process.setProcessEnvironment(environmentWithoutDisplay(runtimeDir));
    // Runs in the child after QProcess has set up its streams, so that this standard error
    // replaces the one QProcess made. Clearing the flags gives the program a descriptor that
    // blocks, where a plain write would hang. The copy made by dup2 stays open across the exec,
    // although the pipe was opened with O_CLOEXEC.
    process.setChildProcessModifier([fd = writer.get()] {
        ::fcntl(fd, F_SETFL, 0);
        ::dup2(fd, STDERR_FILENO);
    });
    process.start(program, {"-n", "-l", "0", "-w", "1", "--statistics"});
    const bool ended = process.waitForFinished(FinishMs);
    if (!ended)
        process.kill();
    QVERIFY(ended);
    QCOMPARE(process.exitCode(), 0);
}

void TestWindowlessRun::namesWhatWasTyped_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("begins");

    // clang-format off
    QTest::newRow("placeholders in the host") << QStringList{"-n", "--to", "%1%2:9", "-d", "a"} << 3 << "tamseludp: send to %1%2:9: ";
    QTest::newRow("IPv6 with a zone") << QStringList{"-n", "--to", "[fe80::1%1]:9950", "-d", "a"} << 3 << "tamseludp: send to [fe80::1%1]:9950: ";
    QTest::newRow("IPv6 in brackets") << QStringList{"-n", "--ipv6", "--to", "[::1]:0", "-d", "a"} << 3 << "tamseludp: send to [::1]:0: ";
    // The argument holds a real line break, while the raw string expects a backslash and an "n".
    // Printed as it is, the second part of the path would look like a message of its own.
    QTest::newRow("line break in the capture's path") << QStringList{"-n", "-l", "0", "--capture", "/nonexistent/a\ntamseludp: made up"} << 2 << R"(tamseludp: --capture: cannot write "/nonexistent/a\ntamseludp: made up": No such file or directory)";
    QTest::newRow("line break in the data file's path") << QStringList{"-n", "--to", "127.0.0.1:9", "--data-file", "/nonexistent/%1\n"} << 2 << R"(tamseludp: --data-file: cannot read "/nonexistent/%1\n": No such file or directory)";
    // clang-format on
}

// What the user typed shows as typed, on the one line of the message.
void TestWindowlessRun::namesWhatWasTyped()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, begins);
    Run run(arguments);
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), status);
    const QString err = run.err();
    QVERIFY2(err.startsWith(begins), qPrintable(err));
    // The one line break is the last character, which the next check makes sure of, so none came
    // through from the path.
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY(err.endsWith(u'\n'));
}

void TestWindowlessRun::closedDescriptorsAreEmpty_data()
{
    QTest::addColumn<bool>("listens");
    QTest::newRow("--data - reads and sends nothing") << false;
    QTest::newRow("lines go nowhere") << true;
}

// Started with standard input and output closed, the program reads and
// writes them as /dev/null: input gives nothing to send (not even an empty
// datagram), lines go nowhere, and the run ends as it would with them open.
void TestWindowlessRun::closedDescriptorsAreEmpty()
{
    QFETCH(bool, listens);
    LoopbackPeer peer;
    const std::uint16_t port = freePort();
    // One direction for each row: lines written to the closed output, or data read from the closed
    // input. --show-sent is there so that the sending run would have a line to write if it sent
    // anything.
    const QStringList options = listens
        ? QStringList{"-l", QString::number(port), "--expect", "2", "-w", "20000"}
        : QStringList{"--to", to(peer), "--data", "-", "--show-sent"};
    QTemporaryDir runtimeDir;
    QProcess process;
    process.setProcessEnvironment(environmentWithoutDisplay(runtimeDir));
    // With -c, the shell takes the first argument after its command as "$0" and the rest as "$@",
    // so the program's path and options pass through without quoting. The exec makes the program
    // the very process that QProcess watches. A number left closed would go to the next file or
    // socket opened, which is why the program cannot simply ignore this.
    process.start(QStringLiteral("/bin/sh"),
                  QStringList{"-c", "exec \"$0\" \"$@\" <&- >&-", program, "-n", "--statistics"}
                      + options);
    QVERIFY(process.waitForStarted());
    if (listens) {
        QVERIFY(waitUntilBound(port));
        // The second after the first line is out.
        QVERIFY(peer.sendTo(port, "first"));
        QTest::qWait(300);
        QVERIFY(peer.sendTo(port, "second"));
    }
    // The waits above run the event loop and may already have noticed the end, in which case
    // waitForFinished() would return false.
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(FinishMs));
    QCOMPARE(process.exitCode(), 0);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(QRegularExpression(exitLinePattern).match(err).hasMatch(), qPrintable(err));
    if (listens) {
        // The lines count as shown even though they went nowhere.
        QVERIFY2(err.contains(QStringLiteral(" shown=2 ")), qPrintable(err));
    } else {
        QVERIFY2(err.contains(QStringLiteral(" sent=0 sent_bytes=0 ")), qPrintable(err));
        QVERIFY(!peer.receive(300ms));
    }
}

void TestWindowlessRun::capturesToStandardOutput()
{
    LoopbackPeer peer;
    const std::uint16_t port = freePort();
    Run run({"-n", "-l", QString::number(port), "--capture", "-", "--expect", "2", "-w", "20000",
             "--statistics"});
    QVERIFY(run.process().waitForStarted());
    // The file header comes first; datagrams sent before the opening are refused.
    QVERIFY(waitUntilBound(port));
    QVERIFY(peer.sendTo(port, "one"));
    QVERIFY(peer.sendTo(port, "three"));
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 0);
    const QByteArray stream = run.process().readAllStandardOutput();
    constexpr int FileHeader = 24;
    constexpr int RecordHeader = 16;
    constexpr int Headers = 28;
    // Each record carries the 28 bytes of an IPv4 header (20) and a UDP header (8) before its
    // payload, and nothing of a link layer: 24 + 2 * 44 + 8 = 120 bytes. As the size is exact, no
    // text line can have got into the stream.
    QCOMPARE(stream.size(), FileHeader + 2 * (RecordHeader + Headers) + 3 + 5);
    QCOMPARE(stream.left(4), QByteArray("\x4d\x3c\xb2\xa1", 4));
    QVERIFY(stream.endsWith("three"));
    QVERIFY(QRegularExpression(exitLinePattern).match(run.err()).hasMatch());
}

void TestWindowlessRun::refusesCaptureThatTakesNoWrites()
{
    if (::access("/dev/full", W_OK) != 0)
        QSKIP("no /dev/full here");
    Run run({"-n", "-l", "0", "--capture", "/dev/full", "-w", "1"});
    QVERIFY(run.finished());
    // Found when the capture is opened, before any traffic, and so reported as a bad option with
    // 2. A capture that fails later in the run ends it with 3.
    QCOMPARE(run.process().exitCode(), 2);
    QCOMPARE(run.err(),
             QStringLiteral("tamseludp: --capture: cannot write \"/dev/full\": No "
                            "space left on device\n"));
}

void TestWindowlessRun::capturesIntoAPipeWithOneHeader()
{
    NamedPipe pipe;
    QVERIFY(pipe.made && pipe.reader.get() >= 0);
    LoopbackPeer peer;
    const std::uint16_t port = freePort();
    Run run({"-n", "-l", QString::number(port), "--capture", pipe.path, "--expect", "2", "-w",
             "20000"});
    const QByteArray header = readPipe(pipe.reader.get(), PcapFileHeader);
    // Exactly the header: no datagram can have been recorded yet.
    QCOMPARE(header.size(), PcapFileHeader);
    // The header comes before the endpoint opens.
    QVERIFY(waitUntilBound(port));
    QVERIFY(peer.sendTo(port, "first"));
    QVERIFY(peer.sendTo(port, "one"));
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 0);
    // Two records of 16 + 28 bytes and payloads of 5 and 3 make 96. The writer has gone by now,
    // but what it wrote stays in the pipe while the reader is open.
    const QByteArray rest = readPipe(pipe.reader.get(), 2 * (16 + 28) + 5 + 3, 2000ms);
    QCOMPARE(rest.size(), 2 * (16 + 28) + 5 + 3);
    QVERIFY(rest.endsWith("one"));
    // A second header written at the end, or any other trailing byte, would be found here.
    QVERIFY(readPipe(pipe.reader.get(), 1, 100ms).isEmpty());
}

// The reader goes away: the capture fails once, the program is not killed
// by SIGPIPE and ends with its counts.
void TestWindowlessRun::readerThatLeavesEndsTheCapture()
{
    NamedPipe pipe;
    QVERIFY(pipe.made && pipe.reader.get() >= 0);
    LoopbackPeer peer;
    const std::uint16_t port = freePort();
    Run run(
        {"-n", "-l", QString::number(port), "--capture", pipe.path, "-w", "20000", "--statistics"});
    QCOMPARE(readPipe(pipe.reader.get(), PcapFileHeader).size(), PcapFileHeader);
    // Gives up the one reader the pipe has. From here on, the program's next write to it fails.
    pipe.reader = net::FileDescriptor();
    // The program learns of it when it writes, so each round gives it another datagram to record.
    // The first ones may come before the endpoint is open and be lost; 400 rounds of 50 ms make up
    // for that.
    for (int i = 0; i < 400 && run.process().state() != QProcess::NotRunning; ++i) {
        QVERIFY(peer.sendTo(port, "datagram"));
        run.process().waitForFinished(50);
    }
    QVERIFY(run.process().state() == QProcess::NotRunning || run.finished());
    QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
    // A run that had merely waited out its 20 seconds would have ended with 0.
    QCOMPARE(run.process().exitCode(), 3);
    const QStringList err = run.err().split(u'\n');
    QCOMPARE(err.size(), 3);
    QCOMPARE(err[0], QStringLiteral("tamseludp: capture: Broken pipe"));
    QVERIFY(QRegularExpression(exitLinePattern).match(err[1] + u'\n').hasMatch());
}

// Sends "first" once the run's endpoint is open, and waits for its line.
bool untilOpen(Run &run, const LoopbackPeer &peer, std::uint16_t port)
{
    if (!waitUntilBound(port) || !peer.sendTo(port, "first"))
        return false;
    // The line may have been read already while the event loop ran, and waitForReadyRead() reports
    // new data only, so what is there is looked at first.
    return run.process().bytesAvailable() > 0 || run.process().waitForReadyRead(FinishMs);
}

// No reader at the start: the run goes on, and the reader that comes gets
// one header and what was kept for it.
void TestWindowlessRun::pipeWithoutReaderWaitsForIt()
{
    NamedPipe pipe(false);
    QVERIFY(pipe.made);
    LoopbackPeer peer;
    const std::uint16_t port = freePort();
    Run run({"-n", "-l", QString::number(port), "--capture", pipe.path, "--expect", "2", "-w",
             "20000"});
    QVERIFY(untilOpen(run, peer, port));
    // Opened once the run has shown a datagram, so the header and the first record must have been
    // kept for this reader.
    pipe.openReader();
    QVERIFY(pipe.reader.valid());
    QVERIFY(peer.sendTo(port, "two"));
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 0);
    // Asks for far more than there is, so it reads until its 2 seconds are over and gets
    // everything that was written.
    const QByteArray stream = readPipe(pipe.reader.get(), 1 << 20, 2000ms);
    QVERIFY(stream.startsWith(QByteArray("\x4d\x3c\xb2\xa1", 4)));
    QCOMPARE(stream.count(QByteArray("\x4d\x3c\xb2\xa1", 4)), 1);
    QVERIFY(stream.endsWith("two"));
    // Takes off the file header and the record of "two" (44 + 3); what remains must be whole
    // records of "first", 44 + 5 = 49 bytes each. With one of them the stream has 24 + 47 + 49 =
    // 120 bytes.
    QCOMPARE((stream.size() - PcapFileHeader - (16 + 28 + 3)) % (16 + 28 + 5), 0);
}

// Past 16 MiB kept for a reader that never comes: one line, status 3.
void TestWindowlessRun::tooMuchForNoReaderEndsTheCapture()
{
    NamedPipe pipe(false);
    QVERIFY(pipe.made);
    LoopbackPeer peer;
    const std::uint16_t port = freePort();
    Run run({"-n", "-l", QString::number(port), "--capture", pipe.path, "-w", "20000"});
    QVERIFY(untilOpen(run, peer, port));
    // 16 MiB is some 2,100 of these; what the system drops is made up for,
    // however slowly the program takes them.
    const std::string large(8000, 'L');
    QElapsedTimer sending;
    sending.start();
    for (int i = 0;
         i < 20000 && sending.elapsed() < 60000 && run.process().state() != QProcess::NotRunning;
         ++i) {
        for (int j = 0; j < 4; ++j)
            QVERIFY(peer.sendTo(port, large));
        // More than a pause: while it waits, QProcess reads the run's lines, each with 8000
        // characters of payload. Left unread, they would fill the pipe of standard output and hold
        // up the run.
        run.process().waitForFinished(2);
    }
    QVERIFY(run.process().state() == QProcess::NotRunning || run.finished());
    QCOMPARE(run.process().exitCode(), 3);
    QCOMPARE(run.err(),
             QStringLiteral("tamseludp: capture: the reader is too slow: more than 16 "
                            "MiB waiting\n"));
}

// Standard output is not read for a while, so the run falls behind: the
// listener has batches waiting beyond those being shown when --expect is
// met. They are handed over as the endpoint closes, and counted as received:
// the capture holds them too.
void TestWindowlessRun::captureHoldsEveryDatagramCounted()
{
    QTemporaryDir directory;
    const QString capture = directory.filePath(QStringLiteral("flood.pcap"));
    LoopbackPeer peer;
    const std::uint16_t port = freePort();
    Run run({"-n", "-l", QString::number(port), "--capture", capture, "--expect", "1000", "-w",
             "60000", "--statistics"});
    QVERIFY(waitUntilBound(port));
    const std::string payload(200, 'x');
    // 2000 lines of some 240 bytes would be far more than the 64 KiB a pipe holds on Linux, so the
    // run stalls on its output while its socket goes on receiving.
    for (int i = 0; i < 2000; ++i)
        QVERIFY(peer.sendTo(port, payload));
    // Without an event loop here, nothing reads the run's standard output.
    std::this_thread::sleep_for(1s);
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 0);
    // No more lines are shown than --expect asked for, although more datagrams were received.
    QCOMPARE(run.out().count(u'\n'), 1000);
    const QString errors = run.err();
    const qint64 received = exitLineCount(errors, QStringLiteral("received"));
    // Without this the comparison at the end would prove little: it shows that datagrams beyond
    // those shown did arrive. The system may drop some of the 2000, so the exact number is left
    // open.
    QVERIFY2(received > 1000, qPrintable(errors));
    QFile file(capture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(pcapRecords(file.readAll()), received);
}

void TestWindowlessRun::sendsAFileInChunks_data()
{
    QTest::addColumn<int>("size");
    constexpr int chunk = 100;
    // Both sides of each boundary: 0 bytes give no datagram, 99 and 100 give one, 101 give two,
    // and 4037 give 41, the last with 37 bytes.
    for (const int size : {0, 1, chunk - 1, chunk, chunk + 1, 40 * chunk, 40 * chunk + 37})
        QTest::addRow("%d bytes", size) << size;
}

// The datagrams, in order and joined, are the file; the run ends after the last.
void TestWindowlessRun::sendsAFileInChunks()
{
    QFETCH(int, size);
    constexpr int chunk = 100;
    QTemporaryDir directory;
    QFile file(directory.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray bytes;
    // Neighbouring chunks differ from their first byte on, 0 at the start and 700 mod 256 = 188 at
    // byte 100, so a chunk sent twice or out of turn shows in the comparison.
    for (int i = 0; i < size; ++i)
        bytes += char(i * 7 + i / 251);
    file.write(bytes);
    // Writes out what is still in the buffer; the program opens the file next and must find all of
    // it.
    file.close();
    LoopbackPeer peer;
    Run run({"-n", "--to", to(peer), "--send-file", file.fileName(), "--chunk",
             QString::number(chunk), "--rate", "100000"});
    QVERIFY(run.finished());
    QCOMPARE(run.err(), QString());
    QCOMPARE(run.process().exitCode(), 0);
    QByteArray joined;
    // Rounded up: (4037 + 99) / 100 = 41, and (0 + 99) / 100 = 0, so an empty file expects
    // nothing. The size check then gives 100 for each datagram but the last, which has what is
    // left, 4037 - 4000 = 37.
    for (int i = 0; i < (size + chunk - 1) / chunk; ++i) {
        const auto got = peer.receive(1000ms);
        QVERIFY(got);
        QCOMPARE(qsizetype(got->data.size()), std::min<qsizetype>(chunk, size - joined.size()));
        joined += QByteArray::fromStdString(got->data);
    }
    QCOMPARE(joined, bytes);
    QVERIFY(!peer.receive(100ms));
}

// A short read during the run: one line, status 3, nothing after it sent.
void TestWindowlessRun::fileThatShrinksEndsTheRun()
{
    QTemporaryDir directory;
    QFile file(directory.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, 'f'));
    file.close();
    LoopbackPeer peer;
    // 100 chunks of one byte at 10 a second would take some 10 seconds, long enough to shorten the
    // file while it is being sent.
    Run run(
        {"-n", "--to", to(peer), "--send-file", file.fileName(), "--chunk", "1", "--rate", "10"});
    QVERIFY(peer.receive(10000ms));
    // What went before the file shrank is no concern here, however late this
    // test got to run.
    while (peer.receive(0ms)) { }
    QVERIFY(file.resize(0));
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 3);
    QCOMPARE(run.err(),
             QStringLiteral("tamseludp: \"%1\": the file got shorter\n").arg(file.fileName()));
    int after = 0;
    while (peer.receive(100ms))
        ++after;
    // One or two may still go out between the emptying of the socket and the cut, or have been
    // read from the file before it. The rest of the 100 must not.
    QVERIFY2(after < 3, qPrintable(QString::number(after)));
}

void TestWindowlessRun::measuresIntoJsonLinesOnly()
{
    const std::uint16_t port = freePort();
    Run run({"-n", "-l", QString::number(port), "--measure", "--report", "json", "--report-every",
             "50", "--expect", "5", "-w", "20000"});
    sendMeasuredStream(port);
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 0);
    QStringList lines = run.out().split(u'\n');
    QCOMPARE(lines.takeLast(), QString());
    QVERIFY(!lines.isEmpty());
    for (const QString &line : std::as_const(lines)) {
        // Every line has to parse, so a line for a datagram among the reports would fail here. The
        // last line is the summary, and those before it are intervals, however many the timing
        // gave.
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(line));
        QCOMPARE(object.value("stream").toString(), QStringLiteral("00c0ffee"));
        QCOMPARE(object.value("type").toString(),
                 line == lines.constLast() ? QStringLiteral("summary")
                                           : QStringLiteral("interval"));
        qsizetype at = 0;
        for (const QString &key : reportKeys) {
            // The search begins at the key before, so each key has to stand further to the right.
            // A key that is not there gives -1 and fails as well. The quotes and the colon keep
            // "delay_us" from matching inside another name.
            const qsizetype next = line.indexOf(u'"' + key + QStringLiteral("\":"), at);
            QVERIFY2(next > at || (at == 0 && next == 1), qPrintable(key + u' ' + line));
            at = next;
        }
    }
    const QJsonObject summary = QJsonDocument::fromJson(lines.constLast().toUtf8()).object();
    QCOMPARE(summary.value("received").toInt(), 3);
    QCOMPARE(summary.value("lost").toInt(), 1);
    QCOMPARE(summary.value("duplicated").toInt(), 1);
    QCOMPARE(summary.value("reordered").toInt(), 0);
    QVERIFY(summary.value("delay_us").toObject().contains("mean"));
}

void TestWindowlessRun::measuresQuietlyAsText()
{
    const std::uint16_t port = freePort();
    Run run({"-n", "-l", QString::number(port), "--measure", "--quiet", "--expect", "5", "-w",
             "20000"});
    sendMeasuredStream(port);
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 0);
    const QString out = run.out();
    // The arrow stands in every line shown for a datagram, so its absence proves that --quiet left
    // them out.
    QVERIFY2(!out.contains(u'←'), qPrintable(out));
    // Sequences 0 to 3 make 4 expected, and one of them lost is 25 %. The line break put before
    // the text lets the summary match even when no interval was printed ahead of it.
    QVERIFY2(QRegularExpression(
                 QStringLiteral("\\nsummary [0-9:.]+ to [0-9:.]+ stream 00c0ffee: received 3 "
                                "of 4 expected \\(sequences 0 to 3\\) lost 1 \\(25.000%\\) "
                                "duplicated 1 reordered 0 too_old 0 [^\\n]*\\n\\(a receiver "
                                "cannot see[^\\n]*\\)\\n$"))
                 .match(u'\n' + out)
                 .hasMatch(),
             qPrintable(out));
}

void TestWindowlessRun::loadsWhatWasAsked_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("err"); // a line expected on standard error, if any
    // clang-format off
    QTest::newRow("probes of a range, unpaced") << QStringList{"--rate", "0", "--size", "32-200"} << 300 << QString();
    // %CAPTURE% stands for a path that is not known yet, as the test makes its folder later.
    QTest::newRow("data, paced and captured") << QStringList{"--rate", "20000", "--payload", "data", "-d", "xyz", "--capture", "%CAPTURE%"} << 200 << QString();
    // Ten million a second is beyond what the run is expected to reach, so it has to say that it
    // fell short. It still sends all 100000.
    QTest::newRow("short of its rate says so") << QStringList{"--rate", "10000000"} << 100000 << "short of the 10000000 asked";
    // clang-format on
}

// Exactly count datagrams, in order; the run ends after the last, status 0.
void TestWindowlessRun::loadsWhatWasAsked()
{
    QFETCH(QStringList, options);
    QFETCH(int, count);
    QFETCH(QString, err);
    LoopbackPeer peer;
    // The probes can come faster than this loop reads them, and a larger buffer keeps them until
    // then. The system may grant less than is asked.
    const int queue = 4 * 1024 * 1024;
    ::setsockopt(peer.fd(), SOL_SOCKET, SO_RCVBUF, &queue, sizeof queue);
    QTemporaryDir directory;
    const QString capture = directory.filePath(QStringLiteral("load.pcap"));
    options.replaceInStrings(QStringLiteral("%CAPTURE%"), capture);
    Run run(QStringList{"-n", "--to", to(peer), "--load", "--count", QString::number(count),
                        "--statistics"}
            + options);
    // Looks for "data" as an argument of its own, the value of --payload.
    const bool probes = !options.contains(QStringLiteral("data"));
    int arrived = 0;
    bool inOrder = true;
    while (const std::optional<Received> got = peer.receive(2000ms)) {
        if (probes) {
            const std::optional<net::Probe> probe = net::readProbe(got->data);
            // The number of arrivals so far is also the sequence that must come next, so a single
            // lost probe makes all later ones count as out of order.
            inOrder = inOrder && probe && probe->sequence == std::uint64_t(arrived);
        } else {
            // The text is repeated to fill the default 64 bytes: 22 times makes 66, and the last
            // two are cut off, so it ends in "x".
            inOrder = inOrder && got->data == QByteArray("xyz").repeated(22).left(64).toStdString();
        }
        ++arrived;
    }
    QVERIFY(run.finished());
    QCOMPARE(run.process().exitCode(), 0);
    const QString told = run.err();
    QVERIFY2(told.contains(QStringLiteral(" sent=%1 ").arg(count)), qPrintable(told));
    if (!err.isEmpty())
        QVERIFY2(told.contains(err), qPrintable(told));
    // Loopback may drop what a reader cannot keep up with; the fast row only counts.
    if (count <= 1000) {
        QCOMPARE(arrived, count);
        QVERIFY(inOrder);
    }
    // The path is used by one row only; in the others the file does not exist and there is nothing
    // to count. The records here are of datagrams sent, so their number does not depend on what
    // arrived.
    if (QFile::exists(capture)) {
        QFile file(capture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        int records = 0;
        for (qsizetype at = PcapFileHeader; at + 16 <= bytes.size(); ++records) {
            std::uint32_t length = 0;
            std::memcpy(&length, bytes.constData() + at + 8, sizeof length);
            at += 16 + length;
        }
        QCOMPARE(records, count);
    }
}

// Runs the tests under a QCoreApplication, so the test program itself needs no display either.
QTEST_GUILESS_MAIN(TestWindowlessRun)
void TestWindowlessRun::timesRoundTrips_data()
{
    QTest::addColumn<bool>("ownEcho");
    QTest::addColumn<bool>("json");
    QTest::newRow("this program's echo, as JSON") << true << true;
    QTest::newRow("a plain echo, as text") << false << false;
}

// Every probe comes back once, in order, in well under a second; each
// interval tells its echoes and round trips, the summary the whole run.
void TestWindowlessRun::timesRoundTrips()
{
    QFETCH(bool, ownEcho);
    QFETCH(bool, json);
    constexpr int count = 50;
    LoopbackPeer plainEcho;
    std::uint16_t port = plainEcho.port();
    // Optional because one row has no second program. It is built in place by emplace(), as a Run
    // holds a QProcess and cannot be copied or moved.
    std::optional<Run> programEcho;
    if (ownEcho) {
        port = freePort();
        programEcho.emplace(QStringList{"-n", "-l", QString::number(port), "--echo", "--quiet"});
        // Probes sent before the echo listens would be refused and show up as lost.
        QVERIFY(waitUntilBound(port));
    }
    // 50 probes at 200 a second take about 250 ms. With a report every 100 ms, that gives at least
    // two intervals and the summary, the three lines asked for below.
    QStringList options{"-n",     "--to",    QStringLiteral("127.0.0.1:%1").arg(port),
                        "--rtt",  "--count", QString::number(count),
                        "--rate", "200",     "--report-every",
                        "100"};
    Run run(json ? options + QStringList{"--report", "json"} : options + QStringList{"--quiet"});
    if (!ownEcho)
        while (const std::optional<Received> got = plainEcho.receive(1500ms))
            plainEcho.sendTo(got->port, got->data);
    QVERIFY(run.finished());
    if (programEcho) {
        // The echo was given neither --wait nor --expect and would not end by itself.
        programEcho->process().kill();
        programEcho->process().waitForFinished(FinishMs);
    }
    QCOMPARE(run.process().exitCode(), 0);
    const QString out = run.out();
    QList<double> figures;
    if (json) {
        QStringList lines = out.split(u'\n');
        QCOMPARE(lines.takeLast(), QString());
        QVERIFY2(lines.size() >= 3, qPrintable(out));
        int echoes = 0;
        for (const QString &line : std::as_const(lines)) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            QCOMPARE(object.value("type").toString(),
                     line == lines.constLast() ? QStringLiteral("summary")
                                               : QStringLiteral("interval"));
            // The summary is left out, as it repeats the echoes of all intervals and would double
            // the sum. An echo that no interval told, or that two did, makes the total differ from
            // count.
            echoes += line == lines.constLast() ? 0 : object.value("received").toInt();
            qsizetype at = 0;
            for (const QString &key : reportKeys + QStringList{"rtt_us"}) {
                const qsizetype next = line.indexOf(u'"' + key + QStringLiteral("\":"), at);
                QVERIFY2(next > at || (at == 0 && next == 1), qPrintable(key + u' ' + line));
                at = next;
            }
            // The first brace closes the round trips and the second the line's object, so nothing
            // follows them.
            QVERIFY2(line.endsWith(u"}}"), qPrintable(line));
        }
        QCOMPARE(echoes, count);
        const QJsonObject summary = QJsonDocument::fromJson(lines.constLast().toUtf8()).object();
        QCOMPARE(summary.value("type").toString(), QStringLiteral("summary"));
        QCOMPARE(summary.value("received").toInt(), count);
        QCOMPARE(summary.value("lost").toInt(), 0);
        QCOMPARE(summary.value("duplicated").toInt(), 0);
        QCOMPARE(summary.value("reordered").toInt(), 0);
        const QJsonObject rtt = summary.value("rtt_us").toObject();
        QCOMPARE(rtt.keys().size(), 5);
        // From microseconds to milliseconds, the unit of the text report, so that the checks at
        // the end hold for both rows.
        for (const char *key : {"min", "p50", "p90", "p99", "max"})
            figures << rtt.value(QLatin1StringView(key)).toDouble() / 1000;
    } else {
        QVERIFY2(out.startsWith(QStringLiteral("interval "))
                     && out.contains(QStringLiteral(" rtt min/p50/p90/p99/max = ")),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("\n%1 probes sent, %1 echoes received, 0 lost (0.0%), "
                                             "0 duplicated, 0 reordered\n")
                                  .arg(count)),
                 qPrintable(out));
        // Each interval has the same words in it; the anchor at the end picks the figures of the
        // summary.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("rtt min/p50/p90/p99/max = ([0-9./]+) ms\n$"))
                .match(out);
        QVERIFY2(match.hasMatch(), qPrintable(out));
        for (const QString &each : match.captured(1).split(u'/'))
            figures << each.toDouble();
    }
    QCOMPARE(figures.size(), 5);
    QVERIFY2(figures.first() > 0 && figures.last() < 1000, qPrintable(out));
    // The figures run from the smallest over the percentiles to the largest, so they can only rise
    // or stay equal.
    QVERIFY2(std::is_sorted(figures.cbegin(), figures.cend()), qPrintable(out));
}

void TestWindowlessRun::sendsSavedPayloads_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("received");
    QTest::addColumn<QString>("err");
    // clang-format off
    QTest::newRow("from the default file") << QStringList{"-n", "--to", "%PEER%", "--send-saved", "one"} << 0 << QStringList{"1"} << QString();
    // Three steps sent twice: the payloads named three, one and two hold "3", "1" and "2". The
    // order of the steps counts, not that of the payloads in the file.
    QTest::newRow("a sequence in order") << QStringList{"-n", "--to", "%PEER%", "--payloads", "%FILE%", "--send-saved", "order"} << 0 << QStringList{"3", "1", "2", "3", "1", "2"} << QString();
    // No --to is given: the destination comes from the payload itself, whose hex data 6F 77 6E
    // spells "own".
    QTest::newRow("to its own destination") << QStringList{"-n", "--payloads", "%FILE%", "--send-saved", "own"} << 0 << QStringList{"own"} << QString();
    QTest::newRow("unknown name") << QStringList{"-n", "--to", "%PEER%", "--payloads", "%FILE%", "--send-saved", "none"} << 2 << QStringList{} << R"(tamseludp: --send-saved: no payload or sequence named "none" in "%FILE%")" "\n";
    // clang-format on
}

// The default file is in the configuration folder; --payloads names another.
void TestWindowlessRun::sendsSavedPayloads()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, received);
    QFETCH(QString, err);
    LoopbackPeer peer;
    QTemporaryDir configuration;
    // Where the program looks by itself once XDG_CONFIG_HOME points at the temporary folder. The
    // first row relies on that, and the others name the same file with --payloads.
    const QString file = configuration.filePath(QStringLiteral("TamselUDP/payloads.json"));
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(
        QStringLiteral(
            R"({"format": "tamseludp-payloads", "version": 1, "payloads": [)"
            R"({"name": "one", "kind": "text", "data": "1"},)"
            R"({"name": "two", "kind": "text", "data": "2"},)"
            R"({"name": "three", "kind": "text", "data": "3"},)"
            R"({"name": "own", "kind": "hex", "data": "6F 77 6E", "to": "%1"}],)"
            R"("sequences": [{"name": "order", "repeat": 2, "steps": [)"
            R"({"payload": "three"}, {"payload": "one", "delay_ms": 20}, {"payload": "two"}]}]})")
            .arg(to(peer))
            .toUtf8());
    // Has to come before the start, or the program could find a file whose contents are still in
    // this buffer.
    out.close();
    // The peer's port and the temporary folder are known only now, so the rows carry placeholders
    // for both; the expected message gets the path in the same way.
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%PEER%"), to(peer))
            .replace(QStringLiteral("%FILE%"), file);
    err.replace(QStringLiteral("%FILE%"), file);

    QTemporaryDir runtime;
    QProcessEnvironment environment = environmentWithoutDisplay(runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configuration.path());
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(program, arguments);
    QVERIFY(run.waitForFinished(FinishMs));
    QCOMPARE(QString::fromUtf8(run.readAllStandardError()), err);
    QCOMPARE(run.exitCode(), status);
    QStringList got;
    while (const auto datagram = peer.receive(200ms))
        got << QString::fromStdString(datagram->data);
    // Compares the whole list, so a datagram too many, one out of order, or any at all for the
    // unknown name fails.
    QCOMPARE(got, received);
}

#include "tst_windowlessrun.moc"
