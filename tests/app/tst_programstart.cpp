// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/commandline.h"
#include "app/version.h"
#include "loopback.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <netdb.h>
#include <unistd.h>

using namespace testing;

// The program itself, run with a command line that must end it before any
// window is made: a program that opened its window would not end by itself.
class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void endsBeforeTheWindow_data();
    void endsBeforeTheWindow();
    void accountsForEveryDatagramAtExit();
};

namespace {

// Without a runtime folder Qt warns on stderr before the program runs.
QProcessEnvironment quietEnvironment(const QTemporaryDir &runtimeDir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    return environment;
}

// The window asks for the address of the host's own name at start and, when
// that fails, reports it in a modal box first.
bool ownNameResolves()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0)
        return false;
    ::freeaddrinfo(found);
    return true;
}

} // namespace

void TestProgramStart::endsBeforeTheWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString version = QStringLiteral("tamseludp %1\n").arg(tamselVersion);
    // clang-format off
    QTest::newRow("version") << QStringList{"--version"} << 0 << version << QString();
    QTest::newRow("help") << QStringList{"--help"} << 0 << helpText() << QString();
    QTest::newRow("Qt's options are taken out first") << QStringList{"-platform", "offscreen", "--version"} << 0 << version << QString();
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QString() << QStringLiteral("tamseludp: unknown option \"--bogus\"\n");
    QTest::newRow("bad port") << QStringList{"--listen", "abc"} << 2 << QString() << QStringLiteral("tamseludp: --listen: not a port: \"abc\"\n");
    QTest::newRow("positional argument") << QStringList{"127.0.0.1"} << 2 << QString() << QStringLiteral("tamseludp: unexpected argument \"127.0.0.1\"\n");
    QTest::newRow("capture file that cannot be made") << QStringList{"-platform", "offscreen", "--capture", "/nonexistent/folder/in.pcap"} << 2 << QString() << QStringLiteral("tamseludp: --capture: cannot write \"/nonexistent/folder/in.pcap\": " "No such file or directory\n");
    QTest::newRow("unknown encoding") << QStringList{"-platform", "offscreen", "--encoding", "no-such"} << 2 << QString() << QStringLiteral("tamseludp: --encoding: unknown encoding: \"no-such\"\n");
    QTest::newRow("count without repeat") << QStringList{"--count", "1"} << 2 << QString() << QStringLiteral("tamseludp: --count: needs --repeat, --load or --send-file\n");
    // clang-format on
}

void TestProgramStart::endsBeforeTheWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QTemporaryDir runtimeDir;
    QVERIFY(runtimeDir.isValid());
    QProcess program;
    program.setProcessEnvironment(quietEnvironment(runtimeDir));
    program.start(qEnvironmentVariable("TAMSELUDP_PROGRAM"), arguments);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), err);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), out);
    QCOMPARE(program.exitCode(), status);
}

// The window started ready to work from the command line: listening,
// repeating a send, counting; ended as a terminal's Ctrl+C or a service
// manager would, it prints its counts.
void TestProgramStart::accountsForEveryDatagramAtExit()
{
    if (!ownNameResolves())
        QSKIP("this host's own name does not resolve: the window starts with its error box");
    QTemporaryDir runtimeDir;
    QVERIFY(runtimeDir.isValid());
    LoopbackPeer peer;
    const std::uint16_t port = freePort();
    QProcess program;
    program.setProcessEnvironment(quietEnvironment(runtimeDir));
    program.start(qEnvironmentVariable("TAMSELUDP_PROGRAM"),
                  {"-platform", "offscreen", "--statistics", "--listen", QString::number(port),
                   "--to", QStringLiteral("127.0.0.1:%1").arg(peer.port()), "--data", "beat",
                   "--repeat", "1", "--count", "5"});
    QVERIFY(program.waitForStarted());
    for (int beat = 0; beat < 5; ++beat) {
        // The first beat waits for the window to start, slow on a busy
        // machine under a sanitizer.
        const auto got = peer.receive(30000ms);
        QVERIFY(got);
        QCOMPARE(got->data, std::string("beat"));
        QCOMPARE(got->port, port);
    }
    for (int i = 0; i < 200; ++i)
        QVERIFY(peer.sendTo(port, "datagram"));
    QVERIFY(peer.sendTo(port, ""));
    QVERIFY(peer.sendTo(port, std::string(9000, 'x')));
    QTest::qWait(500);

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()),
             QStringLiteral("received=200 received_bytes=1600 shown=200 dropped_queue=0 "
                            "dropped_long=1 ignored_empty=1 receive_errors=0 sent=5 "
                            "sent_bytes=20 send_failures=0 dropped_closing=0 refused=0\n"));
}

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"
