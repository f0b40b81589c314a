// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Sending a file to a loopback peer: the datagrams read back in order and
// joined equal the file.
#include "loopback.h"

#include "core/failurerule.h"
#include "core/sendfile.h"
#include "core/udpendpoint.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace testing;

namespace {

// Keeps the causes it is given in order, so a test can count the reports and search their text.
class RecordedFailures : public FailureRule
{
public:
    void report(const QString &cause) override { reported << cause; }
    QStringList reported;
};

constexpr qint64 Chunk = 100;

// Byte i is i * 7 + i / 251, cut to eight bits. The first term alone repeats every 256 bytes, so
// chunk 64, at byte 6400, would begin like chunk 0; the second term adds 25 there, which lets a
// chunk sent in the wrong place show up.
QByteArray fileBytes(qint64 size)
{
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

} // namespace

// One endpoint, one peer and one list of failures serve all the tests, while init() makes a new
// SendFile and a new spy for each test and each data row. A test therefore starts from an idle
// sender, but the endpoint's counters run on.
class TestSendFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_endpoint.setDefaultPort(0);
        QVERIFY(m_peer.bound());
        // Discards what an earlier test left unread, such as the one chunk of
        // aFileThatShrinksFailsOnce(); otherwise the next test would read it as its own.
        while (m_peer.receive(0ms)) { }
        m_failures.reported.clear();
        m_send = std::make_unique<SendFile>(m_endpoint, m_failures, [this] {
            return Destination{"127.0.0.1", m_peer.port()};
        });
        m_finished = std::make_unique<QSignalSpy>(m_send.get(), &SendFile::finished);
    }

    void cleanup()
    {
        // The spy listens to m_send, so it goes first.
        m_finished.reset();
        m_send.reset();
    }

    void datagramsJoinedEqualTheFile_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<qint64>("count"); // 0: the whole file
        // clang-format off
        QTest::newRow("empty") << qint64(0) << SendFile::MostPerSecond << qint64(0);
        QTest::newRow("one byte") << qint64(1) << SendFile::MostPerSecond << qint64(0);
        QTest::newRow("chunk - 1") << Chunk - 1 << SendFile::MostPerSecond << qint64(0);
        QTest::newRow("chunk") << Chunk << SendFile::MostPerSecond << qint64(0);
        // 101 bytes make two datagrams, the second of a single byte.
        QTest::newRow("chunk + 1") << Chunk + 1 << SendFile::MostPerSecond << qint64(0);
        QTest::newRow("many chunks") << 64 * Chunk << SendFile::MostPerSecond << qint64(0);
        // 6437 bytes make 65 datagrams, the last of 37 bytes.
        QTest::newRow("many and a bit") << 64 * Chunk + 37 << SendFile::MostPerSecond << qint64(0);
        QTest::newRow("many and a bit, unpaced") << 64 * Chunk + 37 << qint64(0) << qint64(0);
        // Only the first 500 of the 6400 bytes may arrive.
        QTest::newRow("the first five chunks") << 64 * Chunk << qint64(0) << qint64(5);
        // clang-format on
    }

    void datagramsJoinedEqualTheFile()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, rate);
        QFETCH(qint64, count);
        const QByteArray bytes = fileBytes(size);
        const QString path = writeFile(bytes);
        // The endpoint outlives the row, so only the difference from this count belongs to this
        // file.
        const std::uint64_t sentBefore = m_endpoint.counters().sent;

        m_send->start(path, Chunk, rate, count);
        // start() returns with the sending still under way, even for an empty file; finished()
        // comes later, from the event loop that QTRY_COMPARE runs.
        QVERIFY(m_send->active());
        QTRY_COMPARE(m_finished->count(), 1);
        QCOMPARE(m_finished->at(0).at(0).toBool(), true);
        QVERIFY(!m_send->active());
        QVERIFY(m_failures.reported.isEmpty());

        // Rounds up: 101 bytes give (101 + 99) / 100 = 2 chunks and 0 bytes give none. A count
        // beyond the end of the file is cut to the chunks there are.
        const qint64 chunks =
            count > 0 ? std::min(count, (size + Chunk - 1) / Chunk) : (size + Chunk - 1) / Chunk;
        QCOMPARE(m_send->sentChunks(), chunks);
        QCOMPARE(m_endpoint.counters().sent - sentBefore, std::uint64_t(chunks));
        QByteArray joined;
        for (qint64 i = 0; i < chunks; ++i) {
            const std::optional<Received> got = m_peer.receive();
            QVERIFY(got);
            // Every datagram is full but possibly the last: with 6437 bytes, datagram 64 holds
            // 6437 - 6400 = 37.
            QCOMPARE(qint64(got->data.size()), std::min(Chunk, size - i * Chunk));
            joined += QByteArray::fromStdString(got->data);
        }
        // left() returns the whole array when asked for more than it has, so the 6500 asked for
        // with 6437 bytes is no special case.
        QCOMPARE(joined, bytes.left(chunks * Chunk));
        QVERIFY(!m_peer.receive(0ms));
    }

    void refusesWhatCannotBeSent_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("chunk");
        QTest::addColumn<qint64>("rate");
        // clang-format off
        QTest::newRow("no file") << "/nonexistent/file" << Chunk << qint64(100);
        QTest::newRow("a folder") << "/" << Chunk << qint64(100);
        QTest::newRow("not a file") << "/dev/zero" << Chunk << qint64(100);
        QTest::newRow("chunk 0") << "" << qint64(0) << qint64(100);
        QTest::newRow("chunk too large") << "" << SendFile::LargestChunk + 1 << qint64(100);
        QTest::newRow("rate negative") << "" << Chunk << qint64(-1);
        // One above the limit; MostPerSecond itself has to work in datagramsJoinedEqualTheFile().
        QTest::newRow("rate too high") << "" << Chunk << SendFile::MostPerSecond + 1;
        // clang-format on
    }

    void refusesWhatCannotBeSent()
    {
        QFETCH(QString, path);
        QFETCH(qint64, chunk);
        QFETCH(qint64, rate);
        // With no path in the row, a real file is written, so that only the chunk or the rate can
        // be the cause of the refusal.
        if (path.isEmpty())
            path = writeFile("some bytes");
        try {
            m_send->start(path, chunk, rate);
            // QFAIL notes the failure and leaves the function, so the handler below does not hide
            // it.
            QFAIL("refused nothing");
        } catch (const std::exception &) {
        }
        QVERIFY(!m_send->active());
        // A refusal is told by the exception alone: no finished() follows and nothing has been
        // sent.
        QCOMPARE(m_finished->count(), 0);
        QVERIFY(!m_peer.receive(0ms));
    }

    void aFileThatShrinksFailsOnce()
    {
        const QString path = writeFile(fileBytes(10 * Chunk));
        // At one chunk a second there is time to cut the file between the first chunk and the
        // second. Of the 110 bytes left, the second chunk would get only 10 of its 100, so the
        // sending ends with one report and the count stays at 1.
        m_send->start(path, Chunk, 1);
        QTRY_COMPARE(m_send->sentChunks(), 1);
        QVERIFY(QFile::resize(path, Chunk + 10));
        QTRY_COMPARE(m_finished->count(), 1);
        QCOMPARE(m_finished->at(0).at(0).toBool(), false);
        QCOMPARE(m_failures.reported.size(), 1);
        QVERIFY2(m_failures.reported.at(0).contains(QStringLiteral("shorter")),
                 qPrintable(m_failures.reported.at(0)));
        QCOMPARE(m_send->sentChunks(), 1);
    }

    void aFailedSendEndsItOnce()
    {
        // Port 0 passes start() and fails only when the first chunk is sent. The four chunks after
        // it must not add reports of their own.
        SendFile toNowhere(m_endpoint, m_failures, [] { return Destination{"127.0.0.1", 0}; });
        QSignalSpy finished(&toNowhere, &SendFile::finished);
        toNowhere.start(writeFile(fileBytes(5 * Chunk)), Chunk, SendFile::MostPerSecond);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(m_failures.reported.size(), 1);
        QCOMPARE(toNowhere.sentChunks(), 0);
    }

    void noDestinationChangesNothing()
    {
        SendFile nowhere(m_endpoint, m_failures,
                         []() -> Destination { throw std::invalid_argument("no port"); });
        // The exception of the destination function comes out of start() unchanged, and the sender
        // stays idle.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 nowhere.start(writeFile("x"), Chunk, SendFile::DefaultPerSecond));
        QVERIFY(!nowhere.active());
    }

    void stopEndsItAndTheMenuOffersStop()
    {
        // The slow pace keeps the sending at 1 of 10 while the note and the menu are looked at.
        m_send->start(writeFile(fileBytes(10 * Chunk)), Chunk, 1);
        QTRY_COMPARE(m_send->sentChunks(), 1);
        QCOMPARE(m_send->progressNote(), QStringLiteral("发送文件 1/10"));
        const QList<MenuEntry> entries = m_send->menuEntries(MenuHost::SendBox);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].text, QStringLiteral("停止发送文件"));
        // Stopping takes effect within the call, so finished(false) is already counted on return.
        // Unlike a failed send, it reports no cause.
        entries[0].run(false);
        QVERIFY(!m_send->active());
        QCOMPARE(m_finished->count(), 1);
        QCOMPARE(m_finished->at(0).at(0).toBool(), false);
        QVERIFY(m_failures.reported.isEmpty());
        QVERIFY(m_send->progressNote().isEmpty());
    }

    void menuSetsThePaceWithinRange()
    {
        QList<MenuEntry> entries = m_send->menuEntries(MenuHost::SendBox);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].kind, MenuEntry::Kind::AskOpenPath);
        QCOMPARE(entries[1].kind, MenuEntry::Kind::AskNumbers);
        // The numbers go in by position: the chunk first, then the rate.
        entries[1].withNumbers({512, 2000});
        QCOMPARE(m_send->chunk(), 512);
        QCOMPARE(m_send->perSecond(), 2000);
        // A rate of 1 is accepted elsewhere, so 65508 is what is out of range here. The refusal
        // must leave the earlier 512 in place.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, entries[1].withNumbers({65508, 1}));
        QCOMPARE(m_send->chunk(), 512);
        entries = m_send->menuEntries(MenuHost::SendBox);
        QCOMPARE(entries[1].numberFields.at(0).initialText, QStringLiteral("512"));
    }

private:
    // Each call writes under a new number, so no test sees another's file. The QFile closes on
    // return, which puts the bytes on disk before the caller starts sending. If the file cannot be
    // opened, the path is returned all the same.
    QString writeFile(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("file%1").arg(++m_files));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
    UdpEndpoint m_endpoint;
    RecordedFailures m_failures;
    LoopbackPeer m_peer;
    // Declared after the endpoint, the failures and the peer it works with, so it is destroyed
    // before them.
    std::unique_ptr<SendFile> m_send;
    std::unique_ptr<QSignalSpy> m_finished;
};

QTEST_GUILESS_MAIN(TestSendFile)

#include "tst_sendfile.moc"
