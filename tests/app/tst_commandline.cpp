// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/commandline.h"
#include "app/version.h"

#include <QTest>

Q_DECLARE_METATYPE(StartOptions)

namespace {

// One line per option that differs from a plain start, so that a failed
// comparison names what differs.
QString described(const StartOptions &options)
{
    QStringList lines;
    if (options.listenPort)
        lines << QStringLiteral("listen %1").arg(*options.listenPort);
    if (options.destination)
        lines << QStringLiteral("to [%1] %2")
                     .arg(options.destination->host)
                     .arg(options.destination->port);
    if (options.sendText)
        lines << QStringLiteral("data [%1]").arg(*options.sendText);
    if (options.hexSend)
        lines << QStringLiteral("hex-send");
    if (options.hexDisplay)
        lines << QStringLiteral("hex-display");
    if (options.statistics)
        lines << QStringLiteral("statistics");
    if (options.timestamps)
        lines << QStringLiteral("timestamps");
    if (options.repeatIntervalMs)
        lines << QStringLiteral("repeat %1").arg(*options.repeatIntervalMs);
    if (options.repeatCount != 0)
        lines << QStringLiteral("count %1").arg(options.repeatCount);
    if (!options.captureFile.isEmpty())
        lines << QStringLiteral("capture [%1]").arg(options.captureFile);
    return lines.join(u'\n');
}

QStringList commandLineOf(const QStringList &arguments)
{
    return QStringList{QStringLiteral("tamseludp")} + arguments;
}

StartOptions with(const std::function<void(StartOptions &)> &change)
{
    StartOptions options;
    change(options);
    return options;
}

} // namespace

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
};

void TestCommandLine::startOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<StartOptions>("expected");

    // clang-format off
    QTest::newRow("none") << QStringList{} << StartOptions{};
    QTest::newRow("listen") << QStringList{"--listen", "9000"} << with([](auto &o) { o.listenPort = 9000; });
    QTest::newRow("listen 0: system's choice") << QStringList{"--listen", "0"} << with([](auto &o) { o.listenPort = 0; });
    QTest::newRow("listen 65535") << QStringList{"--listen=65535"} << with([](auto &o) { o.listenPort = 65535; });
    QTest::newRow("listen leading zeros") << QStringList{"--listen", "008080"} << with([](auto &o) { o.listenPort = 8080; });
    QTest::newRow("listen single dash") << QStringList{"-listen", "7"} << with([](auto &o) { o.listenPort = 7; });
    QTest::newRow("listen last wins") << QStringList{"--listen", "1", "--listen", "2"} << with([](auto &o) { o.listenPort = 2; });
    QTest::newRow("to address") << QStringList{"--to", "127.0.0.1:9000"} << with([](auto &o) { o.destination = SendTarget{"127.0.0.1", 9000}; });
    QTest::newRow("to name") << QStringList{"--to", "example.org:53"} << with([](auto &o) { o.destination = SendTarget{"example.org", 53}; });
    QTest::newRow("to splits at last colon") << QStringList{"--to", "a:b:7"} << with([](auto &o) { o.destination = SendTarget{"a:b", 7}; });
    QTest::newRow("data") << QStringList{"--data", "hello world"} << with([](auto &o) { o.sendText = "hello world"; });
    QTest::newRow("data empty") << QStringList{"--data", ""} << with([](auto &o) { o.sendText = ""; });
    QTest::newRow("data looks like an option") << QStringList{"--data", "--listen"} << with([](auto &o) { o.sendText = "--listen"; });
    QTest::newRow("data unicode lines") << QStringList{"--data", "你好\nab"} << with([](auto &o) { o.sendText = "你好\nab"; });
    QTest::newRow("hex-send") << QStringList{"--hex-send"} << with([](auto &o) { o.hexSend = true; });
    QTest::newRow("hex-display") << QStringList{"--hex-display"} << with([](auto &o) { o.hexDisplay = true; });
    QTest::newRow("statistics") << QStringList{"--statistics"} << with([](auto &o) { o.statistics = true; });
    QTest::newRow("timestamps") << QStringList{"--timestamps"} << with([](auto &o) { o.timestamps = true; });
    QTest::newRow("repeat 1") << QStringList{"--repeat", "1"} << with([](auto &o) { o.repeatIntervalMs = 1; });
    QTest::newRow("repeat an hour") << QStringList{"--repeat", "3600000"} << with([](auto &o) { o.repeatIntervalMs = 3600000; });
    QTest::newRow("repeat with count") << QStringList{"--repeat", "250", "--count", "4"} << with([](auto &o) { o.repeatIntervalMs = 250; o.repeatCount = 4; });
    QTest::newRow("count before repeat") << QStringList{"--count", "3", "--repeat", "10"} << with([](auto &o) { o.repeatIntervalMs = 10; o.repeatCount = 3; });
    QTest::newRow("count 0: until stopped") << QStringList{"--repeat", "10", "--count", "0"} << with([](auto &o) { o.repeatIntervalMs = 10; });
    QTest::newRow("capture") << QStringList{"--capture", "/tmp/x y.pcap"} << with([](auto &o) { o.captureFile = "/tmp/x y.pcap"; });
    QTest::newRow("ipv6") << QStringList{"--ipv6"} << with([](auto &o) { o.ipv6 = true; });
    QTest::newRow("broadcast") << QStringList{"--broadcast"} << with([](auto &o) { o.broadcast = true; });
    QTest::newRow("bind IPv4") << QStringList{"--bind", "127.0.0.5"} << with([](auto &o) { o.bindAddress = "127.0.0.5"; });
    QTest::newRow("bind IPv6") << QStringList{"--ipv6", "--bind", "::1"} << with([](auto &o) { o.ipv6 = true; o.bindAddress = "::1"; });
    QTest::newRow("join groups in order") << QStringList{"--join", "239.1.1.1", "--join", "239.1.1.2@lo"} << with([](auto &o) { o.joins = QStringList{"239.1.1.1", "239.1.1.2@lo"}; });
    QTest::newRow("join one group on two interfaces") << QStringList{"--join", "239.1.1.1", "--join", "239.1.1.1@lo"} << with([](auto &o) { o.joins = QStringList{"239.1.1.1", "239.1.1.1@lo"}; });
    QTest::newRow("join IPv6 group") << QStringList{"--ipv6", "--join", "[ff15::1]@1"} << with([](auto &o) { o.ipv6 = true; o.joins = QStringList{"[ff15::1]@1"}; });
    QTest::newRow("multicast hops") << QStringList{"--multicast-hops", "255"} << with([](auto &o) { o.multicastHops = 255; });
    QTest::newRow("multicast hops 0") << QStringList{"--multicast-hops", "0"} << with([](auto &o) { o.multicastHops = 0; });
    QTest::newRow("multicast loop off") << QStringList{"--multicast-loop", "off"} << with([](auto &o) { o.multicastLoop = false; });
    QTest::newRow("multicast loop on") << QStringList{"--multicast-loop", "on"} << with([](auto &o) { o.multicastLoop = true; });
    QTest::newRow("everything") << QStringList{"--listen", "9001", "--to", "10.0.0.2:9002", "--data", "41 42", "--hex-send", "--hex-display", "--statistics", "--timestamps", "--repeat", "100", "--count", "5", "--capture", "out.pcap"} << with([](auto &o) { o.listenPort = 9001; o.destination = SendTarget{"10.0.0.2", 9002}; o.sendText = "41 42"; o.hexSend = o.hexDisplay = o.statistics = o.timestamps = true; o.repeatIntervalMs = 100; o.repeatCount = 5; o.captureFile = "out.pcap"; });
    // clang-format on
}

void TestCommandLine::startOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(StartOptions, expected);
    const CommandLine read = parseCommandLine(commandLineOf(arguments));
    QCOMPARE(read.output, QString());
    QCOMPARE(read.outcome, CommandLine::Outcome::Start);
    QCOMPARE(described(read.options), described(expected));
    QVERIFY(read.options == expected);
}

void TestCommandLine::badCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    const auto row = [](const char *name, const QStringList &arguments, const QString &error) {
        QTest::newRow(name) << arguments << QStringLiteral("tamseludp: ") + error;
    };
    // clang-format off
    row("unknown option", {"--bogus"}, R"(unknown option "--bogus")");
    row("unknown short option", {"-x"}, R"(unknown option "-x")");
    row("positional argument", {"9000"}, R"(unexpected argument "9000")");
    row("after end of options", {"--", "--listen"}, R"(unexpected argument "--listen")");
    row("flag with a value", {"--hex-send=1"}, "unexpected value after '--hex-send'");
    // clang-format on
    // clang-format off
    row("bind not an address", {"--bind", "host.example"}, R"(--bind: not an address: "host.example")");
    row("bind with port", {"--bind", "[::1]:80"}, R"(--bind: not an address: "[::1]:80")");
    row("bind malformed IPv6", {"--ipv6", "--bind", "1::2::3"}, R"(--bind: not an address: "1::2::3")");
    row("bind IPv6 without --ipv6", {"--bind", "::1"}, R"(--bind: an IPv6 address needs --ipv6: "::1")");
    row("join unicast", {"--join", "10.0.0.1"}, R"(--join: not a multicast group: "10.0.0.1")");
    row("join malformed", {"--join", "ff15::1::2"}, R"(--join: not a multicast group: "ff15::1::2")");
    row("join unknown interface", {"--join", "239.1.1.1@nosuchif0"}, R"(--join: no such interface: "239.1.1.1@nosuchif0")");
    row("join IPv6 without --ipv6", {"--join", "ff15::1"}, R"(--join: an IPv6 group needs --ipv6: "ff15::1")");
    row("join twice", {"--join", "239.1.1.1@lo", "--join", "239.1.1.1@1"}, R"(--join: joined twice: "239.1.1.1@1")");
    row("hops above 255", {"--multicast-hops", "256"}, R"(--multicast-hops: not from 0 to 255: "256")");
    row("hops negative", {"--multicast-hops", "-1"}, R"(--multicast-hops: not from 0 to 255: "-1")");
    row("loop neither", {"--multicast-loop", "yes"}, R"(--multicast-loop: not on or off: "yes")");
    // clang-format on
    for (const char *option : {"--listen", "--to", "--data", "--repeat", "--count", "--capture",
                               "--bind", "--join", "--multicast-hops", "--multicast-loop"})
        row(qPrintable(QStringLiteral("no value for ") + option), {option},
            QStringLiteral("missing value after '%1'").arg(option));

    // clang-format off
    row("listen letters", {"--listen", "abc"}, R"(--listen: not a port: "abc")");
    row("listen empty", {"--listen", ""}, R"(--listen: not a port: "")");
    row("listen negative", {"--listen", "-1"}, R"(--listen: not a port: "-1")");
    row("listen plus sign", {"--listen", "+80"}, R"(--listen: not a port: "+80")");
    row("listen blank", {"--listen", " 80"}, R"(--listen: not a port: " 80")");
    row("listen hex", {"--listen", "0x50"}, R"(--listen: not a port: "0x50")");
    row("listen 65536", {"--listen", "65536"}, R"(--listen: not a port: "65536")");
    row("listen huge", {"--listen", "99999999999999999999"}, R"(--listen: not a port: "99999999999999999999")");
    row("to without port", {"--to", "host"}, R"(--to: not HOST:PORT: "host")");
    row("to empty", {"--to", ""}, R"(--to: not HOST:PORT: "")");
    row("to without host", {"--to", ":9000"}, R"(--to: no host: ":9000")");
    row("to blank host", {"--to", "  :9000"}, R"(--to: no host: "  :9000")");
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
    row("count past int", {"--repeat", "5", "--count", "2147483648"}, R"(--count: not a count: "2147483648")");
    row("count without repeat", {"--count", "3"}, "--count: needs --repeat");
    row("capture empty", {"--capture", ""}, "--capture: no file name");
    row("first bad value wins", {"--listen", "x", "--to", "y"}, R"(--listen: not a port: "x")");
    row("bad value beside good ones", {"--hex-send", "--data", "a", "--repeat", "0"}, R"(--repeat: not from 1 to 3600000 milliseconds: "0")");
    // clang-format on
}

void TestCommandLine::badCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const CommandLine read = parseCommandLine(commandLineOf(arguments));
    QCOMPARE(read.outcome, CommandLine::Outcome::Fail);
    QCOMPARE(read.output, error);
    QVERIFY(!read.output.contains(u'\n'));
}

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
    QTest::newRow("help beats bad values") << QStringList{"--listen", "x", "--help"} << CommandLine::Outcome::ShowHelp << helpText();
    QTest::newRow("--version") << QStringList{"--version"} << CommandLine::Outcome::ShowVersion << version;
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

void TestCommandLine::helpListsEveryOptionWithinEightyColumns()
{
    const QString help = helpText();
    QVERIFY(help.startsWith(QStringLiteral("Usage: tamseludp [OPTION]...\n")));
    for (const char *option : {"--listen PORT", "--to HOST:PORT", "--data TEXT", "--hex-send",
                               "--hex-display", "--statistics", "--timestamps", "--repeat MS",
                               "--count N", "--capture FILE", "-h, --help", "--version"})
        QVERIFY2(help.contains(QStringLiteral("\n  ") + option + u' '), option);
    for (const QString &line : help.split(u'\n')) {
        // A CJK character takes two columns of a terminal.
        int columns = 0;
        for (const QChar c : line)
            columns += c.unicode() >= 0x2E80 ? 2 : 1;
        QVERIFY2(columns <= 80, qPrintable(line));
    }
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
