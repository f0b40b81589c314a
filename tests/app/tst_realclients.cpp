// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Real clients against the program's example reply rules, run without a
// window: an answer the client accepts is the pass.
#include "loopback.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace testing;

namespace {

const QString program = qEnvironmentVariable("TAMSELUDP_PROGRAM");
const QString examples = qEnvironmentVariable("TAMSELUDP_EXAMPLES");
constexpr int FinishMs = 30000;

// Asks at port until the run answers, so that the client's one query finds
// it listening.
bool waitUntilAnswering(std::uint16_t port, const std::string &request)
{
    LoopbackPeer peer;
    for (int tries = 0; tries < 100; ++tries) {
        if (peer.sendTo(port, request) && peer.receive(100ms))
            return true;
    }
    return false;
}

} // namespace

class TestRealClients : public QObject
{
    Q_OBJECT

private slots:
    void clientAcceptsTheAnswer_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<int>("port");
        QTest::addColumn<QByteArray>("request"); // one the rules answer
        QTest::addColumn<QString>("client");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("accepted"); // in the client's output

        // clang-format off
        QTest::newRow("dig") << "dns-rules.json" << 5300 << QByteArray(17, '\0') << "dig"
            << QStringList{"+noedns", "+tries=1", "+time=5", "-p", "5300", "@127.0.0.1", "example.test", "A"}
            << QStringList{"status: NOERROR", "ANSWER: 1,", "example.test.\t\t3600\tIN\tA\t192.0.2.1"};
        // ntpdig asks at port 123 alone; the test has a network of its own.
        QTest::newRow("ntpdig") << "ntp-rules.json" << 123 << QByteArray(48, '\0') << "ntpdig"
            << QStringList{"-t", "5", "127.0.0.1"}
            << QStringList{" 127.0.0.1 s1 no-leap\n"};
        // clang-format on
    }

    void clientAcceptsTheAnswer()
    {
        QFETCH(QString, rules);
        QFETCH(int, port);
        QFETCH(QByteArray, request);
        QFETCH(QString, client);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, accepted);

        QProcess run;
        run.start(
            program,
            {"-n", "-l", QString::number(port), "--reply-rules", QDir(examples).filePath(rules)});
        QVERIFY(waitUntilAnswering(std::uint16_t(port), request.toStdString()));

        QProcess asking;
        asking.start(client, arguments);
        QVERIFY(asking.waitForFinished(FinishMs));
        const QString output = QString::fromUtf8(asking.readAllStandardOutput());
        const QString errors = QString::fromUtf8(asking.readAllStandardError());
        QVERIFY2(asking.exitStatus() == QProcess::NormalExit && asking.exitCode() == 0,
                 qPrintable(output + errors));
        for (const QString &each : accepted)
            QVERIFY2(output.contains(each), qPrintable(output + errors));

        run.terminate();
        QVERIFY(run.waitForFinished(FinishMs));
    }
};

QTEST_GUILESS_MAIN(TestRealClients)
#include "tst_realclients.moc"
