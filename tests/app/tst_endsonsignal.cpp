// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "loopback.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing;

// The program without a window, ended by a signal while it waits: for
// input, for a reader of its output, for a name look-up, or while an endless
// load runs. Run where the
// resolver asks 127.0.0.1, whose name server (this test) never answers.
class TestEndsOnSignal : public QObject
{
    Q_OBJECT

private slots:
    void endsWhileWaiting_data();
    void endsWhileWaiting();

private:
    LoopbackPeer m_nameServer{53};
};

namespace {

const QString program = qEnvironmentVariable("TAMSELUDP_PROGRAM");
constexpr int FinishMs = 10000;

const QRegularExpression exitLine(QStringLiteral(
    "^received=\\d+ received_bytes=\\d+ shown=\\d+ dropped_queue=\\d+ dropped_long=\\d+ "
    "ignored_empty=\\d+ receive_errors=\\d+ sent=\\d+ sent_bytes=\\d+ send_failures=0 "
    "dropped_closing=\\d+ refused=\\d+\\n$"));

enum class Waits { InputPipe, Terminal, RulesFifo, DataFifo, OutputReader, NameLookUp, Load };

// A pipe whose read end nobody reads.
struct UnreadPipe
{
    UnreadPipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            reader = net::FileDescriptor(ends[0]);
            writer = net::FileDescriptor(ends[1]);
        }
    }
    net::FileDescriptor reader;
    net::FileDescriptor writer;
};

// The side of a pseudo-terminal that a program reads as its terminal.
net::FileDescriptor terminalSide(net::FileDescriptor &master)
{
    master = net::FileDescriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master.valid() || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0)
        return {};
    return net::FileDescriptor(::open(::ptsname(master.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
}

// Whether process pid has a handler of its own for signal: its status in
// /proc lists the signal among those it catches.
bool catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

} // namespace

void TestEndsOnSignal::endsWhileWaiting_data()
{
    QTest::addColumn<Waits>("waits");
    QTest::addColumn<int>("signal");
    const std::pair<Waits, const char *> states[] = {
        {Waits::InputPipe, "--data - from a pipe"},
        {Waits::Terminal, "--data - from a terminal"},
        {Waits::RulesFifo, "--reply-rules from a FIFO"},
        {Waits::DataFifo, "--data-file from a FIFO"},
        {Waits::OutputReader, "lines to a pipe nobody reads"},
        {Waits::NameLookUp, "a name look-up"},
        {Waits::Load, "an endless load"},
    };
    const std::pair<int, const char *> endingSignals[] = {
        {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto &[waits, state] : states)
        for (const auto &[signal, name] : endingSignals)
            QTest::addRow("%s, %s", state, name) << waits << signal;
}

void TestEndsOnSignal::endsWhileWaiting()
{
    QFETCH(Waits, waits);
    QFETCH(int, signal);
    QVERIFY(m_nameServer.bound());
    QTemporaryDir directory;
    const QString fifo = directory.filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const std::uint16_t port = freePort();
    UnreadPipe output;
    net::FileDescriptor terminalMaster;
    net::FileDescriptor terminal = terminalSide(terminalMaster);
    QVERIFY(output.writer.valid() && terminal.valid());
    // Takes a load's datagrams without reading them, so that none is refused.
    const LoopbackPeer sink;

    QStringList arguments{"-n", "--statistics"};
    QProcess process;
    switch (waits) {
    case Waits::InputPipe:
        arguments << "--to"
                  << "127.0.0.1:9"
                  << "--data"
                  << "-";
        break;
    case Waits::Terminal:
        arguments << "--to"
                  << "127.0.0.1:9"
                  << "--data"
                  << "-";
        process.setChildProcessModifier([fd = terminal.get()] { ::dup2(fd, STDIN_FILENO); });
        break;
    case Waits::RulesFifo:
        arguments << "-l"
                  << "0"
                  << "--reply-rules" << fifo;
        break;
    case Waits::DataFifo:
        arguments << "--to"
                  << "127.0.0.1:9"
                  << "--data-file" << fifo;
        break;
    case Waits::OutputReader:
        arguments << "-l" << QString::number(port);
        process.setChildProcessModifier([fd = output.writer.get()] { ::dup2(fd, STDOUT_FILENO); });
        break;
    case Waits::NameLookUp:
        arguments << "--to"
                  << "peer.test:9"
                  << "--data"
                  << "x";
        break;
    case Waits::Load:
        arguments << "--to" << QStringLiteral("127.0.0.1:%1").arg(sink.port()) << "--load"
                  << "--rate"
                  << "10000";
        break;
    }
    process.start(program, arguments);
    QVERIFY(process.waitForStarted());
    if (waits == Waits::OutputReader) {
        // Far more lines than the pipe holds.
        LoopbackPeer peer;
        QElapsedTimer waited;
        waited.start();
        while (!readable(output.reader.get(), 0ms) && waited.elapsed() < FinishMs) {
            QVERIFY(peer.sendTo(port, "x"));
            QTest::qWait(5);
        }
        for (int i = 0; i < 3000; ++i)
            QVERIFY(peer.sendTo(port, std::string(100, 'x')));
    }
    // A slow start on a busy machine must not meet the signal's default
    // action.
    QTRY_VERIFY_WITH_TIMEOUT(catches(process.processId(), signal), FinishMs);
    QTest::qWait(500);
    QCOMPARE(process.state(), QProcess::Running);
    ::kill(pid_t(process.processId()), signal);
    const bool ended = process.waitForFinished(FinishMs);
    if (!ended) {
        process.kill();
        process.waitForFinished(FinishMs);
    }
    QVERIFY(ended);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(exitLine.match(err).hasMatch(), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestEndsOnSignal)
#include "tst_endsonsignal.moc"
