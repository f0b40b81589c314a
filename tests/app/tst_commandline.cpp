// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/commandline.h"
#include "app/version.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks parseCommandLine and helpText against tables of command lines. A slot ending in _data
// fills the table, and QtTest then calls the slot of the same name once per row: accepted lines
// must give the expected StartOptions and no output, refused ones an error that matches word for
// word. Rows that need real files carry placeholders such as %FILE%, which the test replaces with
// paths in its own temporary folder. The metatype declared here lets a StartOptions be a table
// column.
Q_DECLARE_METATYPE(StartOptions)

namespace {

// One line per option that differs from a plain start, so that a failed
// comparison names what differs.
QString described(const StartOptions &options)
{
    // Options that hold an optional are tested for presence, strings for being non-empty and flags
    // for being set. Options with none of these set give an empty text.
    QStringList lines;
    // Port 0 is a real choice, so a given 0 prints "listen 0" while an absent port prints nothing.
    if (options.listenPort)
        lines << QStringLiteral("listen %1").arg(*options.listenPort);
    if (options.destination)
        lines << QStringLiteral("to [%1] %2")
                     .arg(options.destination->host)
                     .arg(options.destination->port);
    // An empty text that was given prints "data []", which keeps it apart from no text at all.
    if (options.sendText)
        lines << QStringLiteral("data [%1]").arg(*options.sendText);
    if (options.hexSend)
        lines << QStringLiteral("hex-send");
    if (options.fields)
        lines << QStringLiteral("fields");
    if (options.hexDisplay)
        lines << QStringLiteral("hex-display");
    if (options.statistics)
        lines << QStringLiteral("statistics");
    if (options.timestamps)
        lines << QStringLiteral("timestamps");
    if (options.showSender)
        lines << QStringLiteral("show-sender");
    if (options.showSent)
        lines << QStringLiteral("show-sent");
    if (options.hexDump)
        lines << QStringLiteral("hex-dump");
    if (!options.encoding.isEmpty())
        lines << QStringLiteral("encoding [%1]").arg(options.encoding);
    if (options.repeatIntervalMs)
        lines << QStringLiteral("repeat %1").arg(*options.repeatIntervalMs);
    // 0 stands for repeating until stopped and is also what a line without --count leaves here, so
    // it prints nothing.
    if (options.repeatCount != 0)
        lines << QStringLiteral("count %1").arg(options.repeatCount);
    if (!options.captureFile.isEmpty())
        lines << QStringLiteral("capture [%1]").arg(options.captureFile);
    if (options.noWindow)
        lines << QStringLiteral("no-window");
    if (!options.dataFile.isEmpty())
        lines << QStringLiteral("data-file [%1]").arg(options.dataFile);
    if (options.waitMs)
        lines << QStringLiteral("wait %1").arg(*options.waitMs);
    if (options.expectCount)
        lines << QStringLiteral("expect %1").arg(*options.expectCount);
    if (options.language)
        lines << QStringLiteral("language %1").arg(codeOf(*options.language));
    return lines.join(u'\n');
}

// Puts the program's name in front, so that rows list just what a user types after it. Without it
// the first argument of a row would stand where the name belongs.
QStringList commandLineOf(const QStringList &arguments)
{
    return QStringList{QStringLiteral("tamseludp")} + arguments;
}

// The path of a file named name in dir that holds bytes.
QString writtenFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    // The file closes when out goes out of scope, so its bytes are flushed before the caller can
    // use the returned path. The path comes back whether or not the file could be opened. The
    // folder must outlive any use of it.
    QFile out(dir.filePath(QLatin1StringView(name)));
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes);
    return out.fileName();
}

// Starts from default options and lets change set some of them, so that a row states just what its
// arguments alter. The rows pass generic lambdas, whose parameter becomes a StartOptions reference
// here.
StartOptions with(const std::function<void(StartOptions &)> &change)
{
    StartOptions options;
    change(options);
    return options;
}

} // namespace

// The private slots are what QtTest runs, and it finds them through the meta-object. As the class
// is declared in a .cpp file, the generated .moc must be included after it, at the end.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void startOptions_data();
    void startOptions();
    void badCommandLines_data();
    void badCommandLines();
    void helpAndVersion_data();
    void helpAndVersion();
    void helpListsEveryOptionWithinEightyColumns();
    void repliesAndFiles_data();
    void repliesAndFiles();
    void savedPayloads_data();
    void savedPayloads();
};

// Command lines that must be accepted, with the options they must give. A limit is tested from
// both sides: the last good value stands here and the first bad one in badCommandLines_data().
void TestCommandLine::startOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<StartOptions>("expected");

    // clang-format off
    QTest::newRow("none") << QStringList{} << StartOptions{};
    QTest::newRow("listen") << QStringList{"--listen", "9000"} << with([](auto &o) { o.listenPort = 9000; });
    // Expects a port that is present and 0, which differs from the "none" row, where no port is
    // set.
    QTest::newRow("listen 0: system's choice") << QStringList{"--listen", "0"} << with([](auto &o) { o.listenPort = 0; });
    // The highest port, here also in the form with an equals sign. 65536 is refused in the bad
    // rows.
    QTest::newRow("listen 65535") << QStringList{"--listen=65535"} << with([](auto &o) { o.listenPort = 65535; });
    // Leading zeros are dropped and the number stays decimal, not octal.
    QTest::newRow("listen leading zeros") << QStringList{"--listen", "008080"} << with([](auto &o) { o.listenPort = 8080; });
    // One dash before a long name works like two. The price is that short flags cannot be bundled,
    // as the "no bundling" row shows.
    QTest::newRow("listen single dash") << QStringList{"-listen", "7"} << with([](auto &o) { o.listenPort = 7; });
    QTest::newRow("to address") << QStringList{"--to", "127.0.0.1:9000"} << with([](auto &o) { o.destination = Destination{"127.0.0.1", 9000}; });
    QTest::newRow("to name") << QStringList{"--to", "example.org:53"} << with([](auto &o) { o.destination = Destination{"example.org", 53}; });
    // Only the last colon separates the port, so "a:b:7" is host "a:b" and port 7.
    QTest::newRow("to splits at last colon") << QStringList{"--to", "a:b:7"} << with([](auto &o) { o.destination = Destination{"a:b", 7}; });
    // The brackets keep the address apart from the port and are not part of the stored host:
    // "[::1]:5300" gives "::1".
    QTest::newRow("to bracketed IPv6") << QStringList{"--to", "[::1]:5300"} << with([](auto &o) { o.destination = Destination{"::1", 5300}; });
    QTest::newRow("data") << QStringList{"--data", "hello world"} << with([](auto &o) { o.sendText = "hello world"; });
    // The expected text is present but empty, not absent.
    QTest::newRow("data empty") << QStringList{"--data", ""} << with([](auto &o) { o.sendText = ""; });
    // The word after --data is taken as its value even when it is spelled like an option, so no
    // listening port is set.
    QTest::newRow("data looks like an option") << QStringList{"--data", "--listen"} << with([](auto &o) { o.sendText = "--listen"; });
    QTest::newRow("data unicode lines") << QStringList{"--data", "你好\nab"} << with([](auto &o) { o.sendText = "你好\nab"; });
    QTest::newRow("hex-send") << QStringList{"--hex-send"} << with([](auto &o) { o.hexSend = true; });
    QTest::newRow("fields") << QStringList{"--fields", "-x", "-d", "{seq:2} {crc32}"} << with([](auto &o) { o.fields = o.hexSend = true; o.sendText = "{seq:2} {crc32}"; });
    // In the window a malformed field is let through as typed. The same field with --no-window is
    // an error, as the "malformed field" row shows.
    QTest::newRow("fields malformed in the window") << QStringList{"--fields", "-d", "{seq:3}"} << with([](auto &o) { o.fields = true; o.sendText = "{seq:3}"; });
    QTest::newRow("hex-display") << QStringList{"--hex-display"} << with([](auto &o) { o.hexDisplay = true; });
    QTest::newRow("statistics") << QStringList{"--statistics"} << with([](auto &o) { o.statistics = true; });
    QTest::newRow("timestamps") << QStringList{"--timestamps"} << with([](auto &o) { o.timestamps = true; });
    QTest::newRow("show-sender") << QStringList{"--show-sender"} << with([](auto &o) { o.showSender = true; });
    QTest::newRow("show-sent") << QStringList{"--show-sent"} << with([](auto &o) { o.showSent = true; });
    // One flag must set two options. A row that expected hexDump alone would fail.
    QTest::newRow("hex-dump implies hex-display") << QStringList{"--hex-dump"} << with([](auto &o) { o.hexDump = o.hexDisplay = true; });
    QTest::newRow("encoding") << QStringList{"--encoding", "GB18030"} << with([](auto &o) { o.encoding = "GB18030"; });
    // The name is kept as typed, not turned into a main name, so "cp936" must come back as
    // "cp936".
    QTest::newRow("encoding by another of its names") << QStringList{"--encoding=cp936"} << with([](auto &o) { o.encoding = "cp936"; });
    QTest::newRow("repeat 1") << QStringList{"--repeat", "1"} << with([](auto &o) { o.repeatIntervalMs = 1; });
    // The longest interval allowed, 60 × 60 × 1000 milliseconds. 3600001 is refused.
    QTest::newRow("repeat an hour") << QStringList{"--repeat", "3600000"} << with([](auto &o) { o.repeatIntervalMs = 3600000; });
    QTest::newRow("repeat with count") << QStringList{"--repeat", "250", "--count", "4"} << with([](auto &o) { o.repeatIntervalMs = 250; o.repeatCount = 4; });
    // --count depends on --repeat, but not on coming after it, so the dependency can be judged
    // only once the whole line is read.
    QTest::newRow("count before repeat") << QStringList{"--count", "3", "--repeat", "10"} << with([](auto &o) { o.repeatIntervalMs = 10; o.repeatCount = 3; });
    // An explicit 0 must equal a line without --count, which is why repeatCount is not set here.
    QTest::newRow("count 0: until stopped") << QStringList{"--repeat", "10", "--count", "0"} << with([](auto &o) { o.repeatIntervalMs = 10; });
    QTest::newRow("capture") << QStringList{"--capture", "/tmp/x y.pcap"} << with([](auto &o) { o.captureFile = "/tmp/x y.pcap"; });
    QTest::newRow("short listen") << QStringList{"-l", "9000"} << with([](auto &o) { o.listenPort = 9000; });
    QTest::newRow("short data and hex") << QStringList{"-d", "41 42", "-x"} << with([](auto &o) { o.sendText = "41 42"; o.hexSend = true; });
    // An empty text passes the hex check, as it has no broken pair.
    QTest::newRow("hex data empty") << QStringList{"-x", "-d", ""} << with([](auto &o) { o.sendText = ""; o.hexSend = true; });
    QTest::newRow("interval") << QStringList{"-i", "10", "-c", "3"} << with([](auto &o) { o.repeatIntervalMs = 10; o.repeatCount = 3; });
    QTest::newRow("interval long") << QStringList{"--interval", "10"} << with([](auto &o) { o.repeatIntervalMs = 10; });
    QTest::newRow("no window listening") << QStringList{"-n", "-l", "0", "-w", "500", "--expect", "2"} << with([](auto &o) { o.noWindow = true; o.listenPort = 0; o.waitMs = 500; o.expectCount = 2; });
    // "-" is not kept as text to send: it goes into dataFile and sendText stays unset. That holds
    // with --no-window; in the window "-" is refused.
    QTest::newRow("no window sending stdin") << QStringList{"-n", "--to", "h:1", "-d", "-"} << with([](auto &o) { o.noWindow = true; o.destination = Destination{"h", 1}; o.dataFile = "-"; });
    QTest::newRow("no window sending a file") << QStringList{"--no-window", "--to", "h:1", "--data-file", "f"} << with([](auto &o) { o.noWindow = true; o.destination = Destination{"h", 1}; o.dataFile = "f"; });
    QTest::newRow("ipv6") << QStringList{"--ipv6"} << with([](auto &o) { o.ipv6 = true; });
    QTest::newRow("broadcast") << QStringList{"--broadcast"} << with([](auto &o) { o.broadcast = true; });
    QTest::newRow("bind IPv4") << QStringList{"--bind", "127.0.0.5"} << with([](auto &o) { o.bindAddress = "127.0.0.5"; });
    QTest::newRow("bind IPv6") << QStringList{"--ipv6", "--bind", "::1"} << with([](auto &o) { o.ipv6 = true; o.bindAddress = "::1"; });
    // --join is the exception to the rule that an option may be given once. The groups are kept as
    // typed and in order.
    QTest::newRow("join groups in order") << QStringList{"--join", "239.1.1.1", "--join", "239.1.1.2@lo"} << with([](auto &o) { o.joins = QStringList{"239.1.1.1", "239.1.1.2@lo"}; });
    // The same group with and without an interface is two joins, not a duplicate. What counts as
    // one is shown in the "join twice" row.
    QTest::newRow("join one group on two interfaces") << QStringList{"--join", "239.1.1.1", "--join", "239.1.1.1@lo"} << with([](auto &o) { o.joins = QStringList{"239.1.1.1", "239.1.1.1@lo"}; });
    QTest::newRow("join IPv6 group") << QStringList{"--ipv6", "--join", "[ff15::1]@1"} << with([](auto &o) { o.ipv6 = true; o.joins = QStringList{"[ff15::1]@1"}; });
    QTest::newRow("multicast hops") << QStringList{"--multicast-hops", "255"} << with([](auto &o) { o.multicastHops = 255; });
    // 0 and 255 are the two ends of the range, and both are accepted.
    QTest::newRow("multicast hops 0") << QStringList{"--multicast-hops", "0"} << with([](auto &o) { o.multicastHops = 0; });
    QTest::newRow("multicast loop off") << QStringList{"--multicast-loop", "off"} << with([](auto &o) { o.multicastLoop = false; });
    QTest::newRow("multicast loop on") << QStringList{"--multicast-loop", "on"} << with([](auto &o) { o.multicastLoop = true; });
    QTest::newRow("language en") << QStringList{"--language", "en"} << with([](auto &o) { o.language = Language::English; });
    QTest::newRow("language zh") << QStringList{"--language=zh"} << with([](auto &o) { o.language = Language::Chinese; });
    // A language has little to do without a window but is accepted there, unlike options that
    // contradict --no-window.
    QTest::newRow("language without a window: accepted") << QStringList{"-n", "-l", "0", "--language", "en"} << with([](auto &o) { o.noWindow = true; o.listenPort = 0; o.language = Language::English; });
    // --report-every works in the window as well. --report and --quiet, in the next rows, need
    // --no-window.
    QTest::newRow("measure") << QStringList{"--measure", "--report-every", "250"} << with([](auto &o) { o.measure = true; o.reportEveryMs = 250; });
    QTest::newRow("measure quietly as JSON") << QStringList{"-n", "-l", "0", "--measure", "--report", "json", "-q"} << with([](auto &o) { o.noWindow = true; o.listenPort = 0; o.measure = true; o.report = StartOptions::ReportForm::Json; o.quiet = true; });
    QTest::newRow("measure as text") << QStringList{"-n", "-l", "0", "--measure", "--report", "text"} << with([](auto &o) { o.noWindow = true; o.listenPort = 0; o.measure = true; o.report = StartOptions::ReportForm::Text; });
    QTest::newRow("quiet without measuring") << QStringList{"-n", "-l", "0", "--quiet"} << with([](auto &o) { o.noWindow = true; o.listenPort = 0; o.quiet = true; });
    QTest::newRow("load") << QStringList{"--load"} << with([](auto &o) { o.load = true; });
    // The plan is filled by position: rate, smallest, largest, count, duration, payload, so a
    // change in the order of its fields breaks this row. --count lands in the plan here, not in
    // repeatCount. A smallest size of 1 is possible because the payload is random; probes need 32
    // bytes.
    QTest::newRow("load of every kind") << QStringList{"--load", "--rate", "0", "--size", "1-65507", "--count", "10", "--duration", "500", "--payload", "random"} << with([](auto &o) { o.load = true; o.loadPlan = {0, 1, 65507, 10, std::chrono::milliseconds(500), net::LoadPayload::Random, {}, {}}; });
    // A single size sets both ends of the range. 10000000 is the highest rate and 32 the smallest
    // size that a probe fits.
    QTest::newRow("load at the highest rate") << QStringList{"--load", "--rate", "10000000", "--size", "32"} << with([](auto &o) { o.load = true; o.loadPlan.perSecond = 10000000; o.loadPlan.smallest = o.loadPlan.largest = 32; });
    // --data goes with a load only when --payload data is given too. The bad rows hold both halves
    // of that rule.
    QTest::newRow("load of data without a window") << QStringList{"-n", "--to", "h:1", "--load", "--payload", "data", "-d", "x"} << with([](auto &o) { o.noWindow = o.load = true; o.destination = Destination{"h", 1}; o.sendText = "x"; o.loadPlan.payload = net::LoadPayload::Data; });
    // Options that do not exclude each other, all at once. The hex text stays "41 42" in the
    // options, as typed.
    QTest::newRow("everything") << QStringList{"--listen", "9001", "--to", "10.0.0.2:9002", "--data", "41 42", "--hex-send", "--hex-display", "--statistics", "--timestamps", "--repeat", "100", "--count", "5", "--capture", "out.pcap"} << with([](auto &o) { o.listenPort = 9001; o.destination = Destination{"10.0.0.2", 9002}; o.sendText = "41 42"; o.hexSend = o.hexDisplay = o.statistics = o.timestamps = true; o.repeatIntervalMs = 100; o.repeatCount = 5; o.captureFile = "out.pcap"; });
    // clang-format on
}

// Runs for each row of startOptions_data(). The checks go from the most telling to the most
// complete, since the first that fails ends the row.
void TestCommandLine::startOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(StartOptions, expected);
    const CommandLine read = parseCommandLine(commandLineOf(arguments));
    // Compared before the outcome, so that a row refused by mistake fails with the parser's own
    // error text instead of a bare outcome.
    QCOMPARE(read.output, QString());
    QCOMPARE(read.outcome, CommandLine::Outcome::Start);
    // Gives a readable difference when the options are wrong.
    QCOMPARE(described(read.options), described(expected));
    // Decides for options that described() has no line for, such as ipv6, bindAddress, joins and
    // loadPlan. A row that fails only here differs in one of those.
    QVERIFY(read.options == expected);
}

// Command lines that must be refused, with the exact message. Many rows are valid but for one
// mistake, so that no other check can answer first; keep that when adding one.
void TestCommandLine::badCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    // Adds the program name that starts the error line, so that rows hold just the part that
    // differs.
    const auto row = [](const char *name, const QStringList &arguments, const QString &error) {
        QTest::newRow(name) << arguments << QStringLiteral("tamseludp: ") + error;
    };
    // clang-format off
    row("unknown option", {"--bogus"}, R"(unknown option "--bogus")");
    row("unknown short option", {"-z"}, R"(unknown option "-z")");
    // A single dash starts a long name, so "-nx" is read as one option "nx" and quoted with two
    // dashes, not split into -n and -x.
    row("no bundling", {"-nx"}, R"(unknown option "--nx")");
    row("no attached value", {"-l9000"}, R"(unknown option "--l9000")");
    row("given twice", {"--listen", "1", "--listen", "2"}, R"(option given twice: "--listen")");
    // Short and long spellings count as one option. In these rows the message quotes the later
    // spelling: here "--listen", and "-i" in the --repeat row below.
    row("given twice, short and long", {"-l", "1", "--listen", "2"}, R"(option given twice: "--listen")");
    row("flag given twice", {"-x", "--hex-send"}, R"(option given twice: "--hex-send")");
    row("repeat and interval", {"--repeat", "5", "-i", "6"}, R"(option given twice: "-i")");
    row("unknown encoding", {"--encoding", "klingon"}, R"(--encoding: unknown encoding: "klingon")");
    row("empty encoding", {"--encoding", ""}, R"(--encoding: unknown encoding: "")");
    // Three digits leave a half pair. "41 42" passes in the accepted rows.
    row("hex data odd", {"-x", "-d", "414"}, R"(--data: not hex pairs: "414")");
    // Positions count from 1. In "01 {seq:3}" the brace follows two digits and a space, so it is
    // character 4.
    row("malformed field", {"-n", "--to", "127.0.0.1:9", "--fields", "-x", "-d", "01 {seq:3}"}, R"(--data: at character 4: {seq:3}: the width must be 1, 2, 4 or 8)");
    // The field is well formed but has a meaning only in a reply, so a send refuses it. It starts
    // after the "a", at character 2.
    row("request field in a send", {"-n", "--to", "127.0.0.1:9", "--fields", "-d", "a{req}"}, R"(--data: at character 2: {req} exists only in replies)");
    row("fields of a file", {"-n", "--fields", "--to", "127.0.0.1:9", "--data-file", "x"}, R"(--fields: not with --data-file or --data -)");
    // A blank may stand between pairs but not inside one, although there are two digits in all.
    row("hex data split pair", {"-x", "-d", "4 1"}, R"(--data: not hex pairs: "4 1")");
    row("hex data letters", {"-x", "-d", "zz"}, R"(--data: not hex pairs: "zz")");
    // The argument holds a real line break, while the raw string expects a backslash and an n. The
    // message must escape it to stay on one line, which badCommandLines() checks for each row.
    row("hex data line break", {"-x", "-d", "41\n42"}, R"(--data: not hex pairs: "41\n42")");
    row("stdin needs no window", {"-d", "-"}, R"(--data: "-" needs --no-window)");
    row("data file needs no window", {"--data-file", "f"}, "--data-file: needs --no-window");
    row("wait needs no window", {"-w", "5"}, "--wait: needs --no-window");
    row("expect needs no window", {"--expect", "5"}, "--expect: needs --no-window");
    row("quiet needs no window", {"--quiet"}, "--quiet: needs --no-window");
    row("report needs no window", {"--measure", "--report", "text"}, "--report: needs --no-window");
    row("report needs measure", {"-n", "-l", "0", "--report", "json"}, "--report: needs --measure or --rtt");
    row("report-every needs measure", {"--report-every", "500"}, "--report-every: needs --measure or --rtt");
    // The line is complete but for the word "csv", so neither the missing --measure nor the
    // missing --no-window can be reported instead.
    row("report neither text nor json", {"-n", "-l", "0", "--measure", "--report", "csv"}, R"(--report: not text or json: "csv")");
    row("report-every too short", {"--measure", "--report-every", "9"}, R"(--report-every: not from 10 to 3600000: "9")");
    // Without a window there must be something to listen to or send. The next two rows cover
    // sending without a destination and repeating without data.
    row("no window, nothing to do", {"-n"}, "--no-window: nothing to do without --listen or --data");
    row("no window, send nowhere", {"-n", "-d", "a"}, "--no-window: sending needs --to");
    // The message says --repeat although -i was typed, unlike the given-twice message.
    row("no window, repeat nothing", {"-n", "-l", "0", "-i", "5"}, "--repeat: nothing to send");
    row("data and data file", {"-n", "--to", "h:1", "-d", "a", "--data-file", "f"}, "--data-file: not with --data");
    row("wait letters", {"-n", "-l", "0", "-w", "soon"}, R"(--wait: not a number of milliseconds: "soon")");
    row("expect negative", {"-n", "-l", "0", "--expect", "-1"}, R"(--expect: not a count: "-1")");
    row("expect zero", {"-n", "-l", "0", "--expect", "0"}, R"(--expect: not 1 or more: "0")");
    // Zero is recognised by its value, not by the text "0", and quoted as typed.
    row("expect zeros", {"-n", "-l", "0", "--expect", "00"}, R"(--expect: not 1 or more: "00")");
    row("positional argument", {"9000"}, R"(unexpected argument "9000")");
    // After "--" the words are no longer options, so "--listen" becomes a stray argument instead
    // of lacking its value.
    row("after end of options", {"--", "--listen"}, R"(unexpected argument "--listen")");
    // This message and the missing-value ones below put the option in single quotes and add no
    // option name in front. Tests compare whole lines, so the difference matters.
    row("flag with a value", {"--hex-send=1"}, "unexpected value after '--hex-send'");
    // clang-format on
    // clang-format off
    row("bind not an address", {"--bind", "host.example"}, R"(--bind: not an address: "host.example")");
    // --bind takes a bare address. The brackets and port that --to accepts are an error here.
    row("bind with port", {"--bind", "[::1]:80"}, R"(--bind: not an address: "[::1]:80")");
    row("bind malformed IPv6", {"--ipv6", "--bind", "1::2::3"}, R"(--bind: not an address: "1::2::3")");
    // A valid address of the wrong family has its own message, apart from "not an address". --join
    // does the same for groups below.
    row("bind IPv6 without --ipv6", {"--bind", "::1"}, R"(--bind: an IPv6 address needs --ipv6: "::1")");
    row("join unicast", {"--join", "10.0.0.1"}, R"(--join: not a multicast group: "10.0.0.1")");
    row("join malformed", {"--join", "ff15::1::2"}, R"(--join: not a multicast group: "ff15::1::2")");
    row("join unknown interface", {"--join", "239.1.1.1@nosuchif0"}, R"(--join: no such interface: "239.1.1.1@nosuchif0")");
    row("join IPv6 without --ipv6", {"--join", "ff15::1"}, R"(--join: an IPv6 group needs --ipv6: "ff15::1")");
    // The two texts differ, so the duplicate is found by the interface they resolve to. The row
    // relies on an interface lo with index 1, as Linux has.
    row("join twice", {"--join", "239.1.1.1@lo", "--join", "239.1.1.1@1"}, R"(--join: joined twice: "239.1.1.1@1")");
    row("hops above 255", {"--multicast-hops", "256"}, R"(--multicast-hops: not from 0 to 255: "256")");
    row("hops negative", {"--multicast-hops", "-1"}, R"(--multicast-hops: not from 0 to 255: "-1")");
    row("loop neither", {"--multicast-loop", "yes"}, R"(--multicast-loop: not on or off: "yes")");
    row("language unknown", {"--language", "fr"}, R"(--language: not en or zh: "fr")");
    row("language by its name", {"--language", "English"}, R"(--language: not en or zh: "English")");
    // The codes are matched exactly: neither upper case nor the language's name will do.
    row("language upper case", {"--language", "EN"}, R"(--language: not en or zh: "EN")");
    row("language empty", {"--language", ""}, R"(--language: not en or zh: "")");
    row("language twice", {"--language", "en", "--language", "zh"}, R"(option given twice: "--language")");
    // clang-format on
    for (const char *option : {"--listen",
                               "--to",
                               "--data",
                               "--repeat",
                               "--count",
                               "--capture",
                               "-l",
                               "-d",
                               "-i",
                               "-c",
                               "-w",
                               "--data-file",
                               "--expect",
                               "--reply-rules",
                               "--send-file",
                               "--chunk",
                               "--rate",
                               "--bind",
                               "--join",
                               "--multicast-hops",
                               "--multicast-loop",
                               "--language"})
        row(qPrintable(QStringLiteral("no value for ") + option), {option},
            QStringLiteral("missing value after '%1'").arg(option));

    // clang-format off
    row("listen letters", {"--listen", "abc"}, R"(--listen: not a port: "abc")");
    row("listen empty", {"--listen", ""}, R"(--listen: not a port: "")");
    row("listen negative", {"--listen", "-1"}, R"(--listen: not a port: "-1")");
    // Ports must be plain digits. A sign, a blank or a 0x prefix is refused, though Qt's own
    // number conversions would skip a leading blank.
    row("listen plus sign", {"--listen", "+80"}, R"(--listen: not a port: "+80")");
    row("listen blank", {"--listen", " 80"}, R"(--listen: not a port: " 80")");
    row("listen hex", {"--listen", "0x50"}, R"(--listen: not a port: "0x50")");
    row("listen 65536", {"--listen", "65536"}, R"(--listen: not a port: "65536")");
    // Too large even for 64 bits. It must be refused, not wrapped into some valid port.
    row("listen huge", {"--listen", "99999999999999999999"}, R"(--listen: not a port: "99999999999999999999")");
    row("to without port", {"--to", "host"}, R"(--to: not HOST:PORT: "host")");
    row("to empty", {"--to", ""}, R"(--to: not HOST:PORT: "")");
    // There is a colon, so the form is right and the host is what is missing. The rows above have
    // no colon and fail on the form.
    row("to without host", {"--to", ":9000"}, R"(--to: no host: ":9000")");
    // A host of blanks counts as none, but the message quotes the argument with its blanks.
    row("to blank host", {"--to", "  :9000"}, R"(--to: no host: "  :9000")");
    // When the port part is wrong, the message quotes that part alone: nothing for "host:" and
    // "http" for the next row.
    row("to empty port", {"--to", "host:"}, R"(--to: not a port: "")");
    row("to letters port", {"--to", "host:http"}, R"(--to: not a port: "http")");
    row("to port too big", {"--to", "host:70000"}, R"(--to: not a port: "70000")");
    row("repeat 0", {"--repeat", "0"}, R"(--repeat: not from 1 to 3600000 milliseconds: "0")");
    row("repeat over an hour", {"--repeat", "3600001"}, R"(--repeat: not from 1 to 3600000 milliseconds: "3600001")");
    row("repeat negative", {"--repeat", "-5"}, R"(--repeat: not from 1 to 3600000 milliseconds: "-5")");
    row("repeat letters", {"--repeat", "fast"}, R"(--repeat: not from 1 to 3600000 milliseconds: "fast")");
    row("count negative", {"--repeat", "5", "--count", "-1"}, R"(--count: not a count: "-1")");
    row("count letters", {"--repeat", "5", "--count", "x"}, R"(--count: not a count: "x")");
    row("count fraction", {"--repeat", "5", "--count", "1.5"}, R"(--count: not a count: "1.5")");
    // One more than 2147483647, the largest 32-bit int.
    row("count past int", {"--repeat", "5", "--count", "2147483648"}, R"(--count: not a count: "2147483648")");
    // A count needs something to count: repeated sends, a load or the datagrams of a file.
    row("count without repeat", {"--count", "3"}, "--count: needs --repeat, --load or --send-file");
    row("load and repeat", {"--load", "--repeat", "5"}, "--repeat: not with --load");
    row("load and rtt", {"--load", "--rtt"}, "--rtt: not with --load");
    row("rtt and repeat", {"--rtt", "--repeat", "5"}, "--repeat: not with --rtt");
    // Carries --no-window and a destination, so that the clash of the two options is what gets
    // reported. The file "f" need not exist for that.
    row("rtt and send-file", {"-n", "--to", "h:1", "--rtt", "--send-file", "f"}, "--send-file: not with --rtt");
    row("rtt of data", {"--rtt", "--payload", "data"}, "--payload: not with --rtt");
    row("rtt nowhere", {"-n", "--rtt"}, "--no-window: sending needs --to");
    row("size without load", {"--size", "64"}, "--size: needs --load");
    row("duration without load", {"--duration", "64"}, "--duration: needs --load");
    row("payload without load", {"--payload", "data"}, "--payload: needs --load");
    row("size 0", {"--load", "--size", "0"}, R"(--size: not from 1 to 65507: "0")");
    // 65507 is the most a UDP datagram over IPv4 can carry: 65535 less 20 bytes of IP header and 8
    // of UDP header.
    row("size above a datagram", {"--load", "--size", "65508"}, R"(--size: not from 1 to 65507: "65508")");
    row("size range above a datagram", {"--load", "--size", "32-65508"}, R"(--size: not from 1 to 65507: "32-65508")");
    row("size letters", {"--load", "--size", "big"}, R"(--size: not from 1 to 65507: "big")");
    // Both ends are in range, so this gets a message of its own about their order.
    row("size range reversed", {"--load", "--size", "100-50"}, R"(--size: MIN above MAX: "100-50")");
    // 31 is within 1 to 65507 but too small for a probe, which is what a load sends when no
    // --payload is given.
    row("size below a probe", {"--load", "--size", "31"}, R"(--size: a probe takes at least 32 bytes: "31")");
    // The lower end decides. A range that starts at 16 could pick sizes no probe fits, even though
    // 64 is enough.
    row("size range below a probe", {"--load", "--size", "16-64"}, R"(--size: a probe takes at least 32 bytes: "16-64")");
    row("payload unknown", {"--load", "--payload", "zeros"}, R"(--payload: not probe, data or random: "zeros")");
    row("duration negative", {"--load", "--duration", "-1"}, R"(--duration: not a number of milliseconds: "-1")");
    row("load rate too high", {"--load", "--rate", "10000001"}, R"(--rate: not from 0 to 10000000: "10000001")");
    row("no window, load nowhere", {"-n", "--load"}, "--no-window: sending needs --to");
    // One message serves two opposite mistakes: here a data load has no data, and in the next row
    // data is given to a load of probes.
    row("no window, load of data without data", {"-n", "--to", "h:1", "--load", "--payload", "data"}, "--payload: --data or --data-file go with --payload data only");
    row("no window, load of probes with data", {"-n", "--to", "h:1", "--load", "-d", "x"}, "--payload: --data or --data-file go with --payload data only");
    row("capture empty", {"--capture", ""}, "--capture: no file name");
    row("echo and rules", {"--echo", "--reply-rules", "r.json"}, "--echo: not with --reply-rules");
    // The end of this message is the system's own text for a missing file, so the row depends on
    // the platform's wording.
    row("rules file missing", {"--reply-rules", "/nonexistent/r.json"}, R"(--reply-rules: "/nonexistent/r.json": No such file or directory)");
    row("send-file missing", {"--send-file", "/nonexistent/f"}, R"(--send-file: not a readable file: "/nonexistent/f")");
    // A folder exists but is not a file to send, so existence alone does not pass the check.
    row("send-file a folder", {"--send-file", "/"}, R"(--send-file: not a readable file: "/")");
    row("chunk without send-file", {"--chunk", "10"}, "--chunk: needs --send-file");
    row("rate without send-file", {"--rate", "10"}, "--rate: needs --load or --send-file");
    // Both values are bad, yet just one is reported, as the error must stay one line.
    row("first bad value wins", {"--listen", "x", "--to", "y"}, R"(--listen: not a port: "x")");
    row("bad value beside good ones", {"--hex-send", "--data", "a", "--repeat", "0"}, R"(--repeat: not from 1 to 3600000 milliseconds: "0")");
    // clang-format on
}

// Runs for each row of badCommandLines_data() and expects failure with exactly the row's message.
void TestCommandLine::badCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const CommandLine read = parseCommandLine(commandLineOf(arguments));
    QCOMPARE(read.outcome, CommandLine::Outcome::Fail);
    QCOMPARE(read.output, error);
    // An error is one line without a closing line break. Text quoted from the arguments must not
    // break that.
    QVERIFY(!read.output.contains(u'\n'));
}

// Rows where the line asks for information instead of a start. The expected help is helpText()
// itself, so these rows check when it is shown; the slot after them checks what it says.
void TestCommandLine::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Outcome>("outcome");
    QTest::addColumn<QString>("output");

    const QString version = QStringLiteral("tamseludp %1\n").arg(tamselVersion);
    // clang-format off
    QTest::newRow("--help") << QStringList{"--help"} << CommandLine::Outcome::ShowHelp << helpText();
    QTest::newRow("-h") << QStringList{"-h"} << CommandLine::Outcome::ShowHelp << helpText();
    QTest::newRow("help beats other options") << QStringList{"--listen", "9000", "--help"} << CommandLine::Outcome::ShowHelp << helpText();
    // Help must win over an error elsewhere on the line, so it has to be decided before a bad
    // value can end the parse.
    QTest::newRow("help beats bad values") << QStringList{"--listen", "x", "--help"} << CommandLine::Outcome::ShowHelp << helpText();
    QTest::newRow("--version") << QStringList{"--version"} << CommandLine::Outcome::ShowVersion << version;
    // --version comes first here, so help wins by rank and not by order.
    QTest::newRow("help beats version") << QStringList{"--version", "--help"} << CommandLine::Outcome::ShowHelp << helpText();
    // clang-format on
}

void TestCommandLine::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Outcome, outcome);
    QFETCH(QString, output);
    const CommandLine read = parseCommandLine(commandLineOf(arguments));
    QCOMPARE(read.outcome, outcome);
    QCOMPARE(read.output, output);
}

// Checks the help text itself: how it starts, that the listed options have an entry, and its
// width. A new option must be added to this list by hand to be covered.
void TestCommandLine::helpListsEveryOptionWithinEightyColumns()
{
    const QString help = helpText();
    QVERIFY(help.startsWith(QStringLiteral("Usage: tamseludp [OPTION]...\n")));
    // Matches an entry at the start of a line after two spaces, followed by a space or a line
    // break. A mere mention inside another description does not count, nor does a longer name that
    // begins the same way. The line break covers entries whose description starts on the next
    // line.
    for (const char *option : {"-l, --listen PORT",  "--to HOST:PORT",
                               "-d, --data TEXT",    "-x, --hex-send",
                               "--hex-display",      "--statistics",
                               "--timestamps",       "-i, --interval, --repeat MS",
                               "-c, --count N",      "--capture FILE",
                               "-n, --no-window",    "-w, --wait MS",
                               "--expect N",         "--data-file FILE",
                               "--show-sender",      "--show-sent",
                               "--hex-dump",         "--echo",
                               "--reply-rules FILE", "--send-file FILE",
                               "--chunk N",          "--rate R",
                               "--language en|zh",   "-h, --help",
                               "--version"})
        QVERIFY2(help.contains(QStringLiteral("\n  ") + option + u' ')
                     || help.contains(QStringLiteral("\n  ") + option + u'\n'),
                 option);
    QVERIFY(help.contains(QStringLiteral("\n  --fields ")));
    // Looks only at the rest of that entry's first line, so the words must stand there and not
    // somewhere later. The loop above has already found the entry, so the index is valid here.
    const qsizetype capture = help.indexOf(QStringLiteral("--capture FILE"));
    QVERIFY(help.mid(capture, help.indexOf(u'\n', capture) - capture)
                .contains(QStringLiteral("sent and received")));
    for (const QString &line : help.split(u'\n')) {
        // A CJK character takes two columns of a terminal.
        int columns = 0;
        // 0x2E80 is where the CJK blocks begin. A line of 20 Latin and 30 Chinese characters
        // counts 20 + 60 = 80 columns and just fits.
        for (const QChar c : line)
            columns += c.unicode() >= 0x2E80 ? 2 : 1;
        QVERIFY2(columns <= 80, qPrintable(line));
    }
}

// The temporary folder exists only while the test function runs, so these rows hold placeholders
// for the files in it. An outcome is an error if it starts with "tamseludp: ", and otherwise
// "echo", "rules", or "file" with chunk, rate and perhaps a count.
void TestCommandLine::repliesAndFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("outcome"); // the options' effect, or the error line

    const QString rules = QStringLiteral("%RULES%");
    const QString file = QStringLiteral("%FILE%");
    // clang-format off
    QTest::newRow("echo") << QStringList{"--echo"} << "echo";
    QTest::newRow("rules") << QStringList{"--reply-rules", rules} << "rules";
    QTest::newRow("bad rules") << QStringList{"--reply-rules", "%BAD%"} << R"(tamseludp: --reply-rules: "%BAD%": "version" must be 1 or 2)";
    // The text is 65507 times U+4E2D, at three bytes each in UTF-8, so 196521 bytes. The limit
    // that matters is bytes after encoding, not characters.
    QTest::newRow("reply longer than a datagram") << QStringList{"--reply-rules", "%WIDE%"} << R"(tamseludp: --reply-rules: "%WIDE%": rule 1: data is 196521 bytes in the text encoding, more than a datagram carries (65507))";
    // Rules are checked against the encoding chosen on the same line. The next row passes with the
    // same file because GB18030 has the character.
    QTest::newRow("reply the encoding cannot carry") << QStringList{"--encoding", "ISO-8859-1", "--reply-rules", "%CHINESE%"} << R"(tamseludp: --reply-rules: "%CHINESE%": rule 1: U+4E2D cannot be sent in ISO-8859-1)";
    QTest::newRow("reply in the encoding") << QStringList{"--encoding", "GB18030", "--reply-rules", "%CHINESE%"} << "rules";
    // No --chunk or --rate is given, so this fixes their defaults at 1024 and 100.
    QTest::newRow("send-file") << QStringList{"--send-file", file} << "file 1024 100";
    QTest::newRow("send-file paced") << QStringList{"--send-file", file, "--chunk", "65507", "--rate", "100000"} << "file 65507 100000";
    QTest::newRow("send-file without a window") << QStringList{"-n", "--to", "127.0.0.1:9", "--send-file", file, "--chunk", "10"} << "file 10 100";
    QTest::newRow("send-file without a window needs --to") << QStringList{"-n", "--send-file", file} << "tamseludp: --no-window: sending needs --to";
    QTest::newRow("send-file without a window and data") << QStringList{"-n", "--to", "127.0.0.1:9", "--send-file", file, "-d", "x"} << "tamseludp: --send-file: not with --data or --data-file";
    QTest::newRow("send-file does not repeat") << QStringList{"-n", "--to", "127.0.0.1:9", "--send-file", file, "-i", "5"} << "tamseludp: --send-file: not with --repeat";
    QTest::newRow("send-file is no load") << QStringList{"--load", "--send-file", file} << "tamseludp: --send-file: not with --load";
    // The count of a sent file is the fourth word, which appears only when it is not 0.
    QTest::newRow("send-file counted") << QStringList{"--send-file", file, "--count", "3"} << "file 1024 100 3";
    QTest::newRow("chunk 0") << QStringList{"--send-file", file, "--chunk", "0"} << R"(tamseludp: --chunk: not from 1 to 65507: "0")";
    QTest::newRow("chunk too big") << QStringList{"--send-file", file, "--chunk", "65508"} << R"(tamseludp: --chunk: not from 1 to 65507: "65508")";
    // 0 is a valid rate and must not fall back to the default of 100.
    QTest::newRow("rate 0: unpaced") << QStringList{"--send-file", file, "--rate", "0"} << "file 1024 0";
    QTest::newRow("rate past the old bound") << QStringList{"--send-file", file, "--rate", "10000000"} << "file 1024 10000000";
    QTest::newRow("rate too high") << QStringList{"--send-file", file, "--rate", "10000001"} << R"(tamseludp: --rate: not from 0 to 10000000: "10000001")";
    // clang-format on
}

// Writes the files the rows may name, puts their paths in place of the placeholders, then parses
// and compares according to the kind of outcome.
void TestCommandLine::repliesAndFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, outcome);
    // Declared first, as it deletes the files when it goes out of scope; they must exist while the
    // parser reads them.
    QTemporaryDir dir;
    const auto written = [&](const char *name, const QByteArray &bytes) {
        return writtenFile(dir, name, bytes);
    };
    const QString rules = written(
        "rules.json",
        R"({"format": "tamseludp-reply-rules", "version": 1, "rules": [{"match": "equals", "pattern": "a", "reply": "none"}]})");
    // Well formed except for the version, so that the version is what the error is about.
    const QString bad =
        written("bad.json", R"({"format": "tamseludp-reply-rules", "version": 7, "rules": []})");
    // Builds a file with one rule that answers any datagram with data as text. Writing it through
    // replyRulesJson keeps the file in step with the format the program itself writes.
    const auto textReply = [&](const char *name, const QString &data) {
        ReplyRules reply;
        reply.rules = {{ReplyRule::Match::Any, {}, ReplyRule::Reply::Text, data, 0}};
        return written(name, replyRulesJson(reply));
    };
    // As long as a rule's text may be by LongestText, but of a character that takes several bytes.
    const QString wide = textReply("wide.json", QString(ReplyRules::LongestText, QChar(0x4E2D)));
    const QString chinese = textReply("chinese.json", QStringLiteral("中"));
    const QString file = written("file", "bytes");
    // QFETCH gave this run its own copies, so the table's rows keep their placeholders.
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%RULES%"), rules)
            .replace(QStringLiteral("%BAD%"), bad)
            .replace(QStringLiteral("%WIDE%"), wide)
            .replace(QStringLiteral("%CHINESE%"), chinese)
            .replace(QStringLiteral("%FILE%"), file);
    // Errors quote the path, so the expected text needs the same replacements. No outcome names
    // %RULES% or %FILE%.
    outcome.replace(QStringLiteral("%BAD%"), bad)
        .replace(QStringLiteral("%WIDE%"), wide)
        .replace(QStringLiteral("%CHINESE%"), chinese);

    const CommandLine read = parseCommandLine(commandLineOf(arguments));
    // The prefix tells an expected error from an expected start. An error row ends here, as there
    // are no options to look at.
    if (outcome.startsWith(QStringLiteral("tamseludp: "))) {
        QCOMPARE(read.outcome, CommandLine::Outcome::Fail);
        QCOMPARE(read.output, outcome);
        return;
    }
    QCOMPARE(read.outcome, CommandLine::Outcome::Start);
    if (outcome == QStringLiteral("echo")) {
        QCOMPARE(read.options.replyRules, ReplyRules::echo());
    } else if (outcome == QStringLiteral("rules")) {
        // Must come before the next line, which reads through the optional.
        QVERIFY(read.options.replyRules);
        QCOMPARE(read.options.replyRules->rules.size(), 1);
    } else {
        // Any outcome other than "echo" or "rules" ends up here, so a row with a new kind of
        // outcome needs its own branch above.
        QString effect =
            QStringLiteral("file %1 %2").arg(read.options.sendChunk).arg(read.options.sendRate);
        // Mirrors the rows: without a count the text has two numbers, as in "file 1024 100", and
        // with --count 3 it is "file 1024 100 3".
        if (read.options.sendCount != 0)
            effect += QStringLiteral(" %1").arg(read.options.sendCount);
        QCOMPARE(effect, outcome);
        QCOMPARE(read.options.sendFile, file);
    }
}

// The outcome of an accepted row is the payloads file followed by the chosen name in brackets,
// which are empty when nothing is to be sent.
void TestCommandLine::savedPayloads_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("outcome"); // the payloads file and the name sent, or the error line

    const QString file = QStringLiteral("%PAYLOADS%");
    // clang-format off
    QTest::newRow("payloads") << QStringList{"--payloads", file} << "%PAYLOADS% []";
    // A payloads file that does not exist yet is accepted, unlike a missing rules file or file to
    // send.
    QTest::newRow("missing payloads file: none yet") << QStringList{"--payloads", "%DIR%/none.json"} << "%DIR%/none.json []";
    QTest::newRow("send-saved in the window") << QStringList{"--payloads", file, "--send-saved", "hi"} << "%PAYLOADS% [hi]";
    QTest::newRow("send-saved without a window") << QStringList{"-n", "--to", "h:1", "--payloads", file, "--send-saved", "hi"} << "%PAYLOADS% [hi]";
    // No --to is needed, because the payload "away" carries a destination of its own.
    QTest::newRow("send-saved with its own destination") << QStringList{"-n", "--payloads", file, "--send-saved", "away"} << "%PAYLOADS% [away]";
    QTest::newRow("a sequence") << QStringList{"-n", "--to", "h:1", "--payloads", file, "--send-saved", "both"} << "%PAYLOADS% [both]";
    // The sequence sends "away" and then "hi". The first has a destination, the second has none,
    // so the check must go through each step, and the error names the payload instead of the
    // sequence.
    QTest::newRow("needs --to") << QStringList{"-n", "--payloads", file, "--send-saved", "both"} << R"(tamseludp: --send-saved: "hi" has no "to": it needs --to)";
    QTest::newRow("unknown name") << QStringList{"--payloads", file, "--send-saved", "nobody"} << R"(tamseludp: --send-saved: no payload or sequence named "nobody" in "%PAYLOADS%")";
    // Refused although the line opens a window, where a malformed field in --data is let through.
    QTest::newRow("malformed field") << QStringList{"--payloads", file, "--send-saved", "counted"} << R"(tamseludp: --send-saved: "counted": at character 1: {seq:3}: the width must be 1, 2, 4 or 8)";
    QTest::newRow("unencodable") << QStringList{"--encoding", "ISO-8859-1", "--payloads", file, "--send-saved", "chinese"} << R"(tamseludp: --send-saved: "chinese": U+4E2D cannot be sent in ISO-8859-1)";
    QTest::newRow("bad file") << QStringList{"--payloads", "%BAD%"} << R"(tamseludp: --payloads: "%BAD%": payload 1: not an object)";
    // The file has a higher version and no payloads at all. The version must be judged before the
    // contents, or the error would be about what is missing.
    QTest::newRow("newer file") << QStringList{"--payloads", "%NEWER%", "--send-saved", "hi"} << R"(tamseludp: --payloads: "%NEWER%": version 2 of the payloads file, written by a newer version of TamselUDP; this one reads version 1)";
    QTest::newRow("no file name") << QStringList{"--payloads", ""} << "tamseludp: --payloads: no file name";
    QTest::newRow("not with data") << QStringList{"--payloads", file, "--send-saved", "hi", "-d", "x"} << "tamseludp: --send-saved: not with --data";
    QTest::newRow("not with repeat") << QStringList{"--payloads", file, "--send-saved", "hi", "-i", "5"} << "tamseludp: --send-saved: not with --repeat";
    // clang-format on
}

// Same course as repliesAndFiles(), with files of saved payloads.
void TestCommandLine::savedPayloads()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, outcome);
    QTemporaryDir dir;
    const auto written = [&](const char *name, const QByteArray &bytes) {
        return writtenFile(dir, name, bytes);
    };
    // The payloads serve one purpose each: "hi" is plain, "away" has a destination, "counted" has
    // a malformed field, and "chinese" cannot be sent in ISO-8859-1. They load without an error
    // even so; a payload's faults matter once it is chosen to be sent.
    const QString payloads = written(
        "payloads.json",
        R"({"format": "tamseludp-payloads", "version": 1, "payloads": [)"
        R"({"name": "hi", "kind": "text", "data": "hello"},)"
        R"({"name": "away", "kind": "hex", "data": "01", "to": "127.0.0.1:9"},)"
        R"({"name": "counted", "kind": "hex", "data": "{seq:3}", "fields": true},)"
        R"({"name": "chinese", "kind": "text", "data": "中"}],)"
        R"("sequences": [{"name": "both", "steps": [{"payload": "away"}, {"payload": "hi"}]}]})");
    // The payload is a number, not an object. The error counts from 1, so the first entry is
    // "payload 1".
    const QString bad =
        written("bad.json", R"({"format": "tamseludp-payloads", "version": 1, "payloads": [1]})");
    const QString newer =
        written("newer.json", R"({"format": "tamseludp-payloads", "version": 2, "future": 1})");
    // Serves both the arguments and the outcome, so that a path in an error is the one the parser
    // was given.
    const auto filledIn = [&](QString &text) {
        text.replace(QStringLiteral("%PAYLOADS%"), payloads)
            .replace(QStringLiteral("%BAD%"), bad)
            .replace(QStringLiteral("%NEWER%"), newer)
            .replace(QStringLiteral("%DIR%"), dir.path());
    };
    filledIn(outcome);
    for (QString &argument : arguments)
        filledIn(argument);

    const CommandLine read = parseCommandLine(commandLineOf(arguments));
    if (outcome.startsWith(QStringLiteral("tamseludp: "))) {
        // Compared before the outcome, so that a mismatch shows the message itself.
        QCOMPARE(read.output, outcome);
        QCOMPARE(read.outcome, CommandLine::Outcome::Fail);
        return;
    }
    QCOMPARE(read.output, QString());
    QCOMPARE(read.outcome, CommandLine::Outcome::Start);
    // Both values go into one arg() call, which fills the places in a single pass, so a percent
    // sign in the path is not taken for a place marker.
    QCOMPARE(QStringLiteral("%1 [%2]").arg(read.options.payloadsFile, read.options.sendSaved),
             outcome);
}

// Runs the tests without creating an application object, so the parsing tested here has to work
// before one exists.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
