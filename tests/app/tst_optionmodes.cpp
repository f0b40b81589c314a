// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Each start option, with a window and without one, seen from outside the
// program: it runs in namespace "near", joined to "far" by a veth pair, and
// what it does shows in near's socket and group tables, in what the test's
// sockets in far receive, in the capture file and in what the program prints.
// Needs root to make the namespaces; they are removed at the end.
#include "namespaces.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

using namespace testing;
using namespace Qt::StringLiterals;

namespace {

const QString program = qEnvironmentVariable("TAMSELUDP_PROGRAM");
const QString near = QStringLiteral("tmsl-optn-") + namespaceTag();
const QString far = QStringLiteral("tmsl-optf-") + namespaceTag();

// Bounds of the waits: for the program to start (a window takes longer, the
// more so on a busy machine), for what should come once it runs, and the
// time after which what has not come is taken as not coming.
constexpr int StartMs = 10000;
constexpr int ArriveMs = 2000;
constexpr int QuietMs = 400;

enum class Mode { Window, NoWindow };

// What a row checks, from outside the program.
enum class Check {
    Bound,       // the socket table holds address:PORT and nothing else there;
                 // what far sends to it arrives (the exit line's received=number)
    NeverBound,  // PORT is never bound: the run fails, the window stays
    FarGets,     // far's socket on PORT (joined to group address) receives bytes,
                 // with TTL number unless -1
    NothingSent, // far receives nothing; the send failed
    Joined,      // near's group table lists group address under veth-a
    Loop,        // far's socket joined to group address receives bytes; the exit
                 // line's received=number
    Captured,    // FILE is a pcap file with a record of the bytes far sent
    Answers,     // far sends bytes and receives answer
    SentLine,    // standard output has the line of the datagram sent
    HexDump,     // standard output has the dump rows of the bytes far sent
};

struct Case
{
    const char *name = "";
    // PORT: the row's port; FILE: a file in a folder of the row's own.
    const char *options = "";
    Check check = Check::Bound;
    const char *address = "";
    const char *bytes = "";
    int number = -1;
    int farFamily = AF_INET;
    const char *answer = "";
    const char *file = nullptr; // FILE's content, when the run reads it
};

} // namespace

Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(Case)

namespace {

QString whatIsIn(const QString &ns, const QString &procFile)
{
    return within(ns, [&] {
        QFile file(QStringLiteral("/proc/thread-self/net/") + procFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    });
}

// An address as /proc/net shows it: each 32-bit word in host order.
QString procAddress(const char *text)
{
    unsigned char bytes[16] = {};
    int words = 4;
    if (::inet_pton(AF_INET6, text, bytes) != 1) {
        ::inet_pton(AF_INET, text, bytes);
        words = 1;
    }
    QString shown;
    for (int i = 0; i < words; ++i) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes + 4 * i, sizeof word);
        shown += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0')).toUpper();
    }
    return shown;
}

struct SocketRow
{
    QString address; // as /proc/net shows it
    int receiveQueue = 0;
};

// The UDP sockets of near bound to port, of family's table.
QList<SocketRow> socketsOn(std::uint16_t port, int family)
{
    QList<SocketRow> found;
    const QString table = whatIsIn(near, family == AF_INET6 ? u"udp6"_s : u"udp"_s);
    for (const QString &row : table.split(u'\n')) {
        const QStringList fields = row.simplified().split(u' ');
        if (fields.size() < 5 || !fields[1].contains(u':'))
            continue;
        bool number = false;
        if (fields[1].section(u':', 1).toUInt(&number, 16) != port || !number)
            continue;
        found << SocketRow{fields[1].section(u':', 0, 0),
                           fields[4].section(u':', 1).toInt(nullptr, 16)};
    }
    return found;
}

QList<SocketRow> socketsOn(std::uint16_t port)
{
    return socketsOn(port, AF_INET) + socketsOn(port, AF_INET6);
}

bool anySocketInNear()
{
    for (const QString &table : {u"udp"_s, u"udp6"_s}) {
        if (whatIsIn(near, table).trimmed().count(u'\n') > 0)
            return true;
    }
    return false;
}

// The groups that near's /proc/net/igmp lists under device.
QStringList groupsOn(const QString &device)
{
    QStringList groups;
    QString current;
    for (const QString &row : whatIsIn(near, u"igmp"_s).split(u'\n')) {
        const QStringList fields = row.simplified().split(u' ');
        if (row.startsWith(u'\t') && !fields.isEmpty())
            groups << (current == device ? fields[0] : QString());
        else if (fields.size() > 1 && !row.startsWith(u'I'))
            current = fields[1];
    }
    groups.removeAll(QString());
    return groups;
}

template <typename Done>
bool waitFor(Done done, int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs)
            return done();
        QTest::qWait(10);
    }
    return true;
}

// The payloads of the IPv4 and IPv6 records of a pcap file; nothing when it
// is no pcap file.
std::optional<QList<QByteArray>> pcapPayloads(const QByteArray &file)
{
    const auto number = [&](qsizetype at) {
        std::uint32_t value = 0;
        std::memcpy(&value, file.constData() + at, sizeof value);
        return value;
    };
    if (file.size() < 24 || (number(0) != 0xa1b2c3d4 && number(0) != 0xa1b23c4d))
        return std::nullopt;
    QList<QByteArray> payloads;
    for (qsizetype at = 24; at + 16 <= file.size();) {
        const qsizetype length = number(at + 8);
        const QByteArray packet = file.mid(at + 16, length);
        at += 16 + length;
        if (packet.size() < length || packet.isEmpty())
            break;
        const qsizetype headers = (packet[0] & 0xf0) == 0x60 ? 48 : (packet[0] & 0x0f) * 4 + 8;
        payloads << packet.mid(headers);
    }
    return payloads;
}

// The program started as `ip netns exec NEAR tamseludp ...`, which execs
// it: the process's own number is the program's, and terminate() sends it
// SIGTERM.
class Program
{
public:
    Program(Mode mode, const QStringList &options)
        : m_mode(mode)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtimeDir.path());
        m_process.setProcessEnvironment(environment);
        const QStringList modeOptions = mode == Mode::Window
            ? QStringList{u"-platform"_s, u"offscreen"_s}
            : QStringList{u"-n"_s};
        m_process.start(u"ip"_s,
                        QStringList{u"netns"_s, u"exec"_s, near, program} + modeOptions + options);
    }
    ~Program()
    {
        if (!end())
            m_process.kill();
        m_process.waitForFinished(StartMs);
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Whether it ended by itself within limit.
    bool ended(int limitMs = StartMs)
    {
        return waitFor([this] { return !running(); }, limitMs);
    }
    // Ends it with SIGTERM unless it has ended.
    bool end()
    {
        if (running())
            m_process.terminate();
        return ended();
    }
    int status() const
    {
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QString out()
    {
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_out;
    }
    QString err()
    {
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        return m_err;
    }
    // The exit line's counts: on standard output with a window, on standard
    // error without one.
    QHash<QString, qint64> counts()
    {
        static const QRegularExpression exitLine(u"^received=\\d+ .*send_failures=\\d+ .*$"_s,
                                                 QRegularExpression::MultilineOption);
        const QRegularExpressionMatch line = exitLine.match(m_mode == Mode::Window ? out() : err());
        QHash<QString, qint64> counts;
        for (const QString &pair : line.captured().split(u' ', Qt::SkipEmptyParts))
            counts.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1).toLongLong());
        return counts;
    }

private:
    Mode m_mode;
    QTemporaryDir m_runtimeDir;
    QProcess m_process;
    QString m_out;
    QString m_err;
};

bool portBound(std::uint16_t port)
{
    return !socketsOn(port).isEmpty();
}

// Whether near's socket on port has taken everything queued for it.
bool taken(std::uint16_t port)
{
    const QList<SocketRow> sockets = socketsOn(port);
    return !sockets.isEmpty()
        && std::all_of(sockets.begin(), sockets.end(),
                       [](const SocketRow &socket) { return socket.receiveQueue == 0; });
}

std::uint16_t nextPort = 47300;

// One row under way: the program started with the row's options, and far's
// socket, made before it (bound to the row's port where the program sends
// to far).
struct Running
{
    Mode mode;
    const Case &row;
    std::uint16_t port;
    QString file;
    FarSocket &farSocket;
    Program &program;

    bool window() const { return mode == Mode::Window; }
    bool waitUntilBound() const
    {
        return waitFor([this] { return portBound(port); }, StartMs);
    }
    void sendFromFar(const char *to, std::string_view bytes)
    {
        farSocket.sendTo(addressOf(to, port), bytes);
    }
    // The program ends with status 0: by itself, as a run without a window
    // that only sends or waits does, or else by SIGTERM.
    void endsWell(bool byItself = false)
    {
        if (byItself)
            QVERIFY(program.ended());
        QVERIFY(program.end());
        QCOMPARE(program.status(), 0);
    }
    qint64 received() { return program.counts().value(u"received"_s, -1); }
};

bool farListens(Check check)
{
    return check == Check::FarGets || check == Check::NothingSent || check == Check::Loop
        || check == Check::SentLine;
}

// The table holds the row's address at the port, alone; far sends to it from
// IPv4 and, to a dual-stack socket, from IPv6 too.
void checkBound(Running &run)
{
    QVERIFY(run.waitUntilBound());
    const int family = QByteArray(run.row.address).contains(':') ? AF_INET6 : AF_INET;
    const QList<SocketRow> sockets = socketsOn(run.port);
    QCOMPARE(sockets.size(), 1);
    QCOMPARE(socketsOn(run.port, family).size(), 1);
    QCOMPARE(sockets[0].address, procAddress(run.row.address));
    if (family == AF_INET6)
        FarSocket(far, AF_INET6, 0).sendTo(addressOf("fd00:77::1", run.port), "six");
    run.sendFromFar("10.77.0.1", "four");
    QVERIFY(waitFor([&] { return taken(run.port); }, ArriveMs));
    QTest::qWait(100);
    run.endsWell();
    QCOMPARE(run.received(), run.row.number);
}

// Without a window the run fails with one line; the window stays open with
// its failure box, the port never bound.
void checkNeverBound(Running &run)
{
    const auto boundOrEnded = [&] { return portBound(run.port) || !run.program.running(); };
    if (run.window()) {
        QVERIFY(!waitFor(boundOrEnded, 2 * QuietMs));
        run.endsWell();
    } else {
        QVERIFY(waitFor(boundOrEnded, StartMs));
        QVERIFY(!run.program.running());
        QCOMPARE(run.program.status(), 3);
        const QStringList lines = run.program.err().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(u"tamseludp: "_s), qPrintable(lines[0]));
    }
    QVERIFY(!portBound(run.port));
}

void checkFarGets(Running &run)
{
    const auto got = run.farSocket.receive(StartMs);
    QVERIFY(got);
    QCOMPARE(got->first, std::string(run.row.bytes));
    if (run.row.number >= 0)
        QCOMPARE(got->second, run.row.number);
    run.endsWell(!run.window());
}

// The send opens the endpoint, which stays open though the send then fails.
void checkNothingSent(Running &run)
{
    if (run.window()) {
        QVERIFY(waitFor(anySocketInNear, StartMs));
    } else {
        QVERIFY(run.program.ended());
        QCOMPARE(run.program.status(), 3);
        QVERIFY2(run.program.err().startsWith(u"tamseludp: "_s), qPrintable(run.program.err()));
    }
    QVERIFY(!run.farSocket.receive(QuietMs));
    QVERIFY(run.program.end());
    QCOMPARE(run.program.status(), run.window() ? 0 : 3);
    const QHash<QString, qint64> counts = run.program.counts();
    QCOMPARE(counts.value(u"sent"_s, -1), 0);
    QCOMPARE(counts.value(u"send_failures"_s, -1), 1);
}

// Joined while the endpoint is open, and left when the program ends.
void checkJoined(Running &run)
{
    const auto joined = [&] {
        return groupsOn(u"veth-a"_s).contains(procAddress(run.row.address));
    };
    QVERIFY(run.waitUntilBound());
    QVERIFY(joined());
    run.endsWell();
    QVERIFY(waitFor([&] { return !joined(); }, ArriveMs));
}

// Far hears the group; the program hears itself only with the loop on.
void checkLoop(Running &run)
{
    const auto got = run.farSocket.receive(StartMs);
    QVERIFY(got);
    QCOMPARE(got->first, std::string(run.row.bytes));
    QTest::qWait(QuietMs);
    run.endsWell();
    QCOMPARE(run.received(), run.row.number);
}

// The record is written within a second or so, and the file closed at the end.
void checkCaptured(Running &run)
{
    QVERIFY(run.waitUntilBound());
    run.sendFromFar("10.77.0.1", run.row.bytes);
    const auto records = [&] {
        QFile capture(run.file);
        return capture.open(QIODevice::ReadOnly) ? pcapPayloads(capture.readAll()) : std::nullopt;
    };
    QVERIFY(waitFor([&] { return records() && !records()->isEmpty(); }, 2 * ArriveMs));
    run.endsWell();
    QVERIFY(records());
    QCOMPARE(*records(), QList<QByteArray>{run.row.bytes});
}

void checkAnswers(Running &run)
{
    QVERIFY(run.waitUntilBound());
    run.sendFromFar("10.77.0.1", run.row.bytes);
    const auto got = run.farSocket.receive(ArriveMs);
    QVERIFY(got);
    QCOMPARE(got->first, std::string(run.row.answer));
    run.endsWell();
}

void checkSentLine(Running &run)
{
    const auto got = run.farSocket.receive(StartMs);
    QVERIFY(got);
    QCOMPARE(got->first, std::string(run.row.bytes));
    run.endsWell(true);
    const QRegularExpression sentLine(
        u"^\\d\\d:\\d\\d:\\d\\d\\.\\d{6} → 10\\.77\\.0\\.2:%1 %2 %3$"_s.arg(run.port)
            .arg(std::strlen(run.row.bytes))
            .arg(QString::fromLatin1(run.row.bytes)),
        QRegularExpression::MultilineOption);
    QVERIFY2(sentLine.match(run.program.out()).hasMatch(), qPrintable(run.program.out()));
}

// The datagram's line, then a line of its own for each row of the dump.
void checkHexDump(Running &run)
{
    QVERIFY(run.waitUntilBound());
    run.sendFromFar("10.77.0.1", run.row.bytes);
    run.endsWell(true);
    const QString out = run.program.out();
    const QStringList lines = out.split(u'\n');
    const QRegularExpression datagramLine(
        u"^\\d\\d:\\d\\d:\\d\\d\\.\\d{6} ← 10\\.77\\.0\\.2:\\d+ 20$"_s);
    const auto first = std::find_if(lines.begin(), lines.end(), [&](const QString &line) {
        return datagramLine.match(line).hasMatch();
    });
    QVERIFY2(first != lines.end() && lines.end() - first >= 3, qPrintable(out));
    QVERIFY2(first[1].startsWith(u"  ↳ 0000  30 31 32 33"_s), qPrintable(first[1]));
    QVERIFY2(first[1].endsWith(u"|0123456789abcdef|"_s), qPrintable(first[1]));
    QVERIFY2(first[2].startsWith(u"  ↳ 0010  67 68 69 6A"_s, Qt::CaseInsensitive),
             qPrintable(first[2]));
    QVERIFY2(first[2].endsWith(u"|ghij|"_s), qPrintable(first[2]));
}

} // namespace

class TestOptionModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void optionTakesEffect_data();
    void optionTakesEffect();
};

void TestOptionModes::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root to make network namespaces");
    cleanupTestCase();
    const bool ok = makeVethPair({near, u"veth-a"_s, u"10.77.0.1/24"_s, u"fd00:77::1/64"_s},
                                 {far, u"veth-b"_s, u"10.77.0.2/24"_s, u"fd00:77::2/64"_s})
        && inNs(near, u"ip route add 224.0.0.0/4 dev veth-a"_s);
    if (!ok)
        QSKIP("network namespaces with a veth pair cannot be made here");
}

void TestOptionModes::cleanupTestCase()
{
    run(u"ip netns del "_s + near);
    run(u"ip netns del "_s + far);
}

void TestOptionModes::optionTakesEffect_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Case>("row");
    const char *rules =
        R"({"format": "tamseludp-reply-rules", "version": 1, "rules": [)"
        R"({"match": "equals", "pattern": "ping", "reply": "text", "data": "pong"}]})";
    const char *payloads = R"({"format": "tamseludp-payloads", "version": 1, "payloads": [)"
                           R"({"name": "greeting", "kind": "text", "data": "hello"}]})";
    // clang-format off
    const Case cases[] = {
        {.name = "--ipv6", .options = "--ipv6 --listen PORT --statistics", .check = Check::Bound, .address = "::", .number = 2},
        {.name = "--bind", .options = "--bind 10.77.0.1 --listen PORT --statistics", .check = Check::Bound, .address = "10.77.0.1", .number = 1},
        {.name = "--bind elsewhere", .options = "--bind 10.9.9.9 --listen PORT", .check = Check::NeverBound},
        {.name = "--broadcast", .options = "--broadcast --to 10.77.0.255:PORT --data hello --repeat 100 --count 1", .check = Check::FarGets, .bytes = "hello"},
        {.name = "no --broadcast", .options = "--to 10.77.0.255:PORT --data hello --repeat 100 --count 1 --statistics", .check = Check::NothingSent},
        {.name = "--join", .options = "--join 239.1.2.3@veth-a --listen PORT", .check = Check::Joined, .address = "239.1.2.3"},
        {.name = "--multicast-hops", .options = "--multicast-hops 5 --to 239.1.2.3:PORT --data hello --repeat 100 --count 1", .check = Check::FarGets, .address = "239.1.2.3", .bytes = "hello", .number = 5},
        {.name = "--multicast-loop off", .options = "--multicast-loop off --join 239.1.2.3@veth-a --listen PORT --to 239.1.2.3:PORT --data hello --repeat 100 --count 1 --statistics", .check = Check::Loop, .address = "239.1.2.3", .bytes = "hello", .number = 0},
        {.name = "--multicast-loop on", .options = "--multicast-loop on --join 239.1.2.3@veth-a --listen PORT --to 239.1.2.3:PORT --data hello --repeat 100 --count 1 --statistics", .check = Check::Loop, .address = "239.1.2.3", .bytes = "hello", .number = 1},
        {.name = "--encoding", .options = "--encoding GB18030 --data 温度 --to 10.77.0.2:PORT --repeat 100 --count 1", .check = Check::FarGets, .bytes = "\xCE\xC2\xB6\xC8"},
        {.name = "--capture", .options = "--capture FILE --listen PORT", .check = Check::Captured, .bytes = "hi"},
        {.name = "--echo", .options = "--echo --listen PORT", .check = Check::Answers, .bytes = "ping", .answer = "ping"},
        {.name = "--reply-rules", .options = "--reply-rules FILE --listen PORT", .check = Check::Answers, .bytes = "ping", .answer = "pong", .file = rules},
        {.name = "--show-sent", .options = "--show-sent --to 10.77.0.2:PORT --data hi", .check = Check::SentLine, .bytes = "hi"},
        {.name = "--hex-dump", .options = "--hex-dump --listen PORT -w 3000 --expect 1", .check = Check::HexDump, .bytes = "0123456789abcdefghij"},
        {.name = "--to [IPv6]:port", .options = "--to [fd00:77::2]:PORT --ipv6 --data hello --repeat 100 --count 1", .check = Check::FarGets, .bytes = "hello", .farFamily = AF_INET6},
        {.name = "--to host:port", .options = "--to 10.77.0.2:PORT --data hello --repeat 100 --count 1", .check = Check::FarGets, .bytes = "hello"},
        {.name = "--send-saved", .options = "--payloads FILE --send-saved greeting --to 10.77.0.2:PORT", .check = Check::FarGets, .bytes = "hello", .file = payloads},
    };
    // clang-format on
    for (const Case &row : cases) {
        QTest::addRow("%s, window", row.name) << Mode::Window << row;
        QTest::addRow("%s, no window", row.name) << Mode::NoWindow << row;
    }
}

void TestOptionModes::optionTakesEffect()
{
    QFETCH(Mode, mode);
    QFETCH(Case, row);
    if (mode == Mode::Window && (row.check == Check::SentLine || row.check == Check::HexDump))
        QSKIP("the window shows sent lines and dumps only in its log; tst_features checks them "
              "there");
    const std::uint16_t port = nextPort++;
    QTemporaryDir folder;
    const QString file = folder.filePath(u"file"_s);
    if (row.file) {
        QFile content(file);
        QVERIFY(content.open(QIODevice::WriteOnly));
        content.write(row.file);
    }
    QStringList options;
    for (QString option : QString::fromUtf8(row.options).split(u' '))
        options << option.replace(u"PORT"_s, QString::number(port)).replace(u"FILE"_s, file);

    FarSocket farSocket(far, row.farFamily, farListens(row.check) ? port : 0);
    if (*row.address && farListens(row.check))
        farSocket.join(row.address, "veth-b");
    if (row.check == Check::Joined)
        QVERIFY(!groupsOn(u"veth-a"_s).contains(procAddress(row.address)));

    Program program(mode, options);
    Running running{mode, row, port, file, farSocket, program};
    switch (row.check) {
    case Check::Bound: return checkBound(running);
    case Check::NeverBound: return checkNeverBound(running);
    case Check::FarGets: return checkFarGets(running);
    case Check::NothingSent: return checkNothingSent(running);
    case Check::Joined: return checkJoined(running);
    case Check::Loop: return checkLoop(running);
    case Check::Captured: return checkCaptured(running);
    case Check::Answers: return checkAnswers(running);
    case Check::SentLine: return checkSentLine(running);
    case Check::HexDump: return checkHexDump(running);
    }
}

QTEST_GUILESS_MAIN(TestOptionModes)

#include "tst_optionmodes.moc"
