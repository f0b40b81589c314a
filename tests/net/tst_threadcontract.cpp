// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// In debug builds the endpoint's main-thread-only members stop the program
// when another thread calls them.
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Starts a separate probe program for each endpoint member and judges the member by how that
// program ends. A child process is needed because most rows expect an abort, which would otherwise
// end the test program itself. The data rows name the member; probe passes the name on as the only
// argument and returns the wait status, in which the test tells a plain exit with 0 from a death
// by SIGABRT.
extern char **environ;

namespace {

// Runs the probe on member; returns its wait status, -1 if it did not run.
int probe(const QByteArray &member)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The failed assertion's message is expected: keep it out of the log.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawn takes pointers to writable text, so path and member are copied into buffers of
    // their own that last until the child is started.
    char program[] = THREAD_PROBE;
    QByteArray argument = member;
    char *arguments[] = {program, argument.data(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // posix_spawn returns its error number directly. The test for it must come first: with child
    // still -1, waitpid would wait for any child of this program.
    if (spawned != 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return status;
}

} // namespace

class TestThreadContract : public QObject
{
    Q_OBJECT

private slots:
    void mainThreadMembersRefuseOtherThreads_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<bool>("anyThread");
        // These two rows expect a normal exit: the descriptors may be asked for from any thread.
        QTest::newRow("handOverFd") << QByteArray("handOverFd") << true;
        QTest::newRow("refusalFd") << QByteArray("refusalFd") << true;
        // The rest must abort. "destructor" is no member's name but a word for the probe, like the
        // others passed on as text.
        for (const char *member : {"DefaultPort",
                                   "setDefaultPort",
                                   "Active",
                                   "setActive",
                                   "Bindings",
                                   "boundPort",
                                   "receiveBufferSize",
                                   "requestedReceiveBuffer",
                                   "setRequestedReceiveBuffer",
                                   "setOnUDPRead",
                                   "send",
                                   "setHostLookup",
                                   "counters",
                                   "resetCounters",
                                   "runPendingHandOver",
                                   "startLoad",
                                   "stopLoad",
                                   "loadProgress",
                                   "setCopyingLoad",
                                   "takeLoadCopies",
                                   "setMeasuring",
                                   "measuring",
                                   "takeMeasureInterval",
                                   "takeRefusals",
                                   "destructor"})
            QTest::newRow(member) << QByteArray(member) << false;
    }

    void mainThreadMembersRefuseOtherThreads()
    {
#ifdef NDEBUG
        // With NDEBUG, assertions are compiled out, so the rows that expect an abort could not
        // pass.
        QSKIP("release builds do not check threads");
#endif
        QFETCH(QByteArray, member);
        QFETCH(bool, anyThread);
        const int status = probe(member);
        // Checked first, since -1 is no wait status and the macros below would make nonsense of
        // it.
        QVERIFY(status != -1);
        if (anyThread) {
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        } else {
            QVERIFY(WIFSIGNALED(status));
            // The signal must be that of a failed assertion; a crash by another signal fails the
            // row.
            QCOMPARE(WTERMSIG(status), SIGABRT);
        }
    }
};

QTEST_APPLESS_MAIN(TestThreadContract)
#include "tst_threadcontract.moc"
