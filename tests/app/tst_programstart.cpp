// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/commandline.h"
#include "app/version.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The program itself, run with a command line that must end it before any
// window is made: a program that opened its window would not end by itself.
class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void endsBeforeTheWindow_data();
    void endsBeforeTheWindow();
};

void TestProgramStart::endsBeforeTheWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString version = QStringLiteral("tamseludp %1\n").arg(tamselVersion);
    QTest::newRow("version") << QStringList{"--version"} << 0 << version << QString();
    QTest::newRow("help") << QStringList{"--help"} << 0 << helpText() << QString();
    QTest::newRow("Qt's options are taken out first")
        << QStringList{"-platform", "offscreen", "--version"} << 0 << version << QString();
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << 2 << QString()
        << QStringLiteral("tamseludp: unknown option \"--bogus\"\n");
    QTest::newRow("bad port")
        << QStringList{"--listen", "abc"} << 2 << QString()
        << QStringLiteral("tamseludp: --listen: not a port: \"abc\"\n");
    QTest::newRow("positional argument")
        << QStringList{"127.0.0.1"} << 2 << QString()
        << QStringLiteral("tamseludp: unexpected argument \"127.0.0.1\"\n");
    QTest::newRow("count without repeat")
        << QStringList{"--count", "1"} << 2 << QString()
        << QStringLiteral("tamseludp: --count: needs --repeat\n");
}

void TestProgramStart::endsBeforeTheWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // Without a runtime folder Qt warns on stderr before the program runs.
    QTemporaryDir runtimeDir;
    QVERIFY(runtimeDir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TAMSELUDP_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), err);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), out);
    QCOMPARE(program.exitCode(), status);
}

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"
