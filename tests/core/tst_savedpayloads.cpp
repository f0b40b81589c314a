// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The payloads file (常用数据): what is written is what is read, everything
// else is refused with its place, and a file that cannot be written or that a
// newer version wrote stays as it was. Saved payloads sent by name and
// sequences played in order reach a loopback peer.
#include "loopback.h"
#include "quietmode.h"

#include "core/failurerule.h"
#include "core/featureset.h"
#include "core/savedpayloads.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace testing;
using namespace Qt::StringLiterals;

// These let both types be used as test data columns and fetched again with QFETCH.
Q_DECLARE_METATYPE(SavedPayloads)
Q_DECLARE_METATYPE(SavedPayload)

namespace {

class RecordedFailures : public FailureRule
{
public:
    void report(const QString &cause) override { reported << cause; }
    QStringList reported;
};

// A plain payload: its text is sent as it stands, without field filling, and it has no destination
// of its own.
SavedPayload textPayload(const QString &name, const QString &data)
{
    return {name, SavedPayload::Kind::Text, data, false, std::nullopt};
}

// One of each shape the file can hold, shared by several tests. The payload "broken" has a field
// width that is refused only when it is sent, so it must still be written and read back without
// complaint. The last one carries quotes, a backslash, a tab and a control character, which JSON
// has to escape.
SavedPayloads everyForm()
{
    SavedPayloads saved;
    saved.payloads << textPayload(u"ping"_s, u"hello\nworld"_s)
                   << SavedPayload{u"frame"_s, SavedPayload::Kind::Hex, u"01 03 00 00 00 0A"_s,
                                   false, Destination{u"127.0.0.1"_s, 502}}
                   << SavedPayload{u"counter"_s, SavedPayload::Kind::Hex, u"AA {seq:2}"_s, true,
                                   Destination{u"::1"_s, 9000}}
                   << SavedPayload{u"broken"_s, SavedPayload::Kind::Hex, u"{seq:3}"_s, true,
                                   std::nullopt}
                   << textPayload(u"引号 \"\\ 与控制\t字符"_s, u"中文 ✓ \u0001"_s);
    // The last number is how often the sequence is played, with 0 for no end. A sequence without
    // steps is valid as long as the list is there.
    saved.sequences << PayloadSequence{u"start"_s, {{u"ping"_s, 100}, {u"frame"_s, 0}}, 3}
                    << PayloadSequence{u"forever"_s, {{u"counter"_s, 1000}}, 0}
                    << PayloadSequence{u"nothing"_s, {}, 1};
    return saved;
}

// The arguments are pasted in as raw JSON, so a row can pass a wrong type as easily as a right
// one, such as "{}" for the payload list or "0" for the version.
QByteArray fileWith(const QByteArray &payloads, const QByteArray &sequences = "[]",
                    const QByteArray &version = "1")
{
    return R"({"format": "tamseludp-payloads", "version": )" + version + R"(, "payloads": )"
        + payloads + R"(, "sequences": )" + sequences + "}";
}

// An empty result means the JSON was accepted. It matches none of the expected refusals, so a row
// that is wrongly accepted fails its test. An exception that is not an invalid_argument passes
// through and fails the test too.
QString refusalOf(const QByteArray &json)
{
    try {
        savedPayloadsFromJson(json);
    } catch (const std::invalid_argument &refused) {
        return QString::fromUtf8(refused.what());
    }
    return {};
}

// A file that cannot be opened reads as empty, so callers compare with content that is not empty.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // On failure QVERIFY leaves only this helper; the calling test goes on with the failure
    // recorded. The file is flushed and closed when it goes out of scope.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestSavedPayloads : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row as well as each test, so counters, open sockets and loaded
    // payloads do not carry over. The folder and the peer are shared by the whole class.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_failures.reported.clear();
        // The function supplies the destination for payloads that have none of their own, and
        // points them at the shared peer.
        m_features = std::make_unique<FeatureSet>(quietMode(m_failures, [this] {
            return Destination{u"127.0.0.1"_s, m_peer.port()};
        }));
        // Port 0 leaves the choice of a free port to the system, so the tests do not clash with a
        // port already in use.
        m_features->endpoint.setDefaultPort(0);
        // The peer outlives each test, so datagrams left over from the one before are thrown away
        // here. Otherwise the next test would count them as its own.
        while (m_peer.receive(0ms)) { }
    }

    void cleanup() { m_features.reset(); }

    void writtenIsRead_data()
    {
        QTest::addColumn<SavedPayloads>("saved");
        QTest::newRow("empty") << SavedPayloads{};
        QTest::newRow("every form") << everyForm();
    }

    void writtenIsRead()
    {
        QFETCH(SavedPayloads, saved);
        const QByteArray written = savedPayloadsJson(saved);
        QCOMPARE(savedPayloadsFromJson(written), saved);
        // Writing again what was read must give the same bytes, so loading and saving an unchanged
        // list does not alter the file.
        QCOMPARE(savedPayloadsJson(savedPayloadsFromJson(written)), written);
        const QString path = m_dir.filePath(u"roundtrip.json"_s);
        writeSavedPayloadsFile(path, saved);
        // The file must hold exactly the bytes of savedPayloadsJson(), with no line ending
        // conversion on the way to disk.
        QCOMPARE(contentOf(path), written);
        QCOMPARE(readSavedPayloadsFile(path), saved);
    }

    // Keys in the documented order, one payload a line.
    void writesTheDocumentedForm()
    {
        SavedPayloads saved;
        saved.payloads << SavedPayload{u"a"_s, SavedPayload::Kind::Hex, u"01"_s, false,
                                       Destination{u"10.0.0.1"_s, 7}};
        saved.sequences << PayloadSequence{u"s"_s, {{u"a"_s, 5}}, 2};
        // Compared byte for byte, since parsing the result would hide the order of keys and the
        // line breaks. QJsonObject keeps its keys sorted and would put "data" before "name", so a
        // change to plain QJsonDocument output would fail here.
        QCOMPARE(
            savedPayloadsJson(saved),
            QByteArray("{\n"
                       "  \"format\": \"tamseludp-payloads\",\n"
                       "  \"version\": 1,\n"
                       "  \"payloads\": [\n"
                       "    {\"name\": \"a\", \"kind\": \"hex\", \"data\": \"01\", \"fields\": "
                       "false, \"to\": \"10.0.0.1:7\"}\n"
                       "  ],\n"
                       "  \"sequences\": [\n"
                       "    {\"name\": \"s\", \"steps\": [{\"payload\": \"a\", \"delay_ms\": "
                       "5}], \"repeat\": 2}\n"
                       "  ]\n"
                       "}\n"));
    }

    void refusesWithThePlaceAtFault_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("refusal");
        const QByteArray ping = R"({"name": "ping", "kind": "text", "data": "x"})";
        // clang-format off
        QTest::newRow("not JSON") << QByteArray("{\"format\": ") << u"not JSON at offset"_s;
        QTest::newRow("a list") << QByteArray("[]") << u"not a JSON object"_s;
        // One byte over the limit, and all spaces. Spaces alone are not JSON either, so the size
        // has to be checked before parsing for this message to appear.
        QTest::newRow("too large") << QByteArray(SavedPayloads::LargestFile + 1, ' ')
                                   << u"larger than 1048576 bytes"_s;
        QTest::newRow("unknown top key") << QByteArray(R"({"format": "tamseludp-payloads", "version": 1, "extra": 1})")
                                         << u"payloads file: unknown key \"extra\""_s;
        QTest::newRow("another format") << QByteArray(R"({"format": "tamseludp-reply-rules", "version": 1})")
                                        << u"payloads file: \"format\" must be"_s;
        QTest::newRow("no version") << QByteArray(R"({"format": "tamseludp-payloads"})")
                                    << u"payloads file: \"version\" must be 1"_s;
        QTest::newRow("version 0") << fileWith("[]", "[]", "0") << u"\"version\" must be 1"_s;
        // "templates" is a key this version does not know, yet the refusal must name the version.
        // The version is therefore judged before unknown keys, or users would be told of a bad key
        // in a sound newer file.
        QTest::newRow("newer version, with keys of its own") << QByteArray(R"({"format": "tamseludp-payloads", "version": 2, "templates": []})")
                                       << u"version 2 of the payloads file, written by a newer version of TamselUDP"_s;
        QTest::newRow("payloads not a list") << fileWith("{}") << u"\"payloads\" must be a list"_s;
        QTest::newRow("payload not an object") << fileWith("[1]") << u"payload 1: not an object"_s;
        QTest::newRow("unknown payload key") << fileWith(R"([{"name": "p", "kind": "text", "data": "", "colour": 1}])")
                                             << u"payload 1 (\"p\"): unknown key \"colour\""_s;
        QTest::newRow("no name") << fileWith(R"([{"kind": "text", "data": ""}])")
                                 << u"payload 1: \"name\" must be a string"_s;
        // A name of one space counts as empty, though the message still quotes it as written.
        QTest::newRow("empty name") << fileWith(R"([{"name": " ", "kind": "text", "data": ""}])")
                                    << u"payload 1 (\" \"): \"name\" is empty"_s;
        QTest::newRow("wrong kind") << fileWith(R"([{"name": "p", "kind": "binary", "data": ""}])")
                                    << u"payload 1 (\"p\"): \"kind\" must be \"text\" or \"hex\""_s;
        QTest::newRow("data a number") << fileWith(R"([{"name": "p", "kind": "text", "data": 5}])")
                                       << u"payload 1 (\"p\"): \"data\" must be a string"_s;
        // Three hex digits leave the last pair incomplete. Spaces between pairs are allowed, so
        // the digits have to be counted without them.
        QTest::newRow("odd hex") << fileWith(R"([{"name": "p", "kind": "hex", "data": "0A B"}])")
                                 << u"payload 1 (\"p\"): \"data\" is not whole hex pairs"_s;
        QTest::newRow("fields a string") << fileWith(R"([{"name": "p", "kind": "text", "data": "", "fields": "yes"}])")
                                         << u"\"fields\" must be true or false"_s;
        QTest::newRow("to without port") << fileWith(R"([{"name": "p", "kind": "text", "data": "", "to": "host"}])")
                                         << u"payload 1 (\"p\"): \"to\" must be \"HOST:PORT\" or null"_s;
        // 65535 is the largest UDP port, so this is the first value past it.
        QTest::newRow("to past 65535") << fileWith(R"([{"name": "p", "kind": "text", "data": "", "to": "host:65536"}])")
                                       << u"\"to\" must be \"HOST:PORT\" or null"_s;
        // The refusal points at the second payload, the one that repeats the name, and not at the
        // first.
        QTest::newRow("name twice") << fileWith("[" + ping + ", " + ping + "]")
                                    << u"payload 2 (\"ping\"): the name \"ping\" is taken"_s;
        // Payloads and sequences share one set of names because send() takes a bare name for
        // either. The same name in both lists would be ambiguous.
        QTest::newRow("sequence named as a payload") << fileWith("[" + ping + "]", R"([{"name": "ping", "steps": []}])")
                                                     << u"sequence 1 (\"ping\"): the name \"ping\" is taken"_s;
        // Steps refer to payloads by name, so they can only be checked once the payload list is
        // known.
        QTest::newRow("step of no payload") << fileWith("[" + ping + "]", R"([{"name": "s", "steps": [{"payload": "pong"}]}])")
                                            << u"sequence 1 (\"s\"), step 1: no payload named \"pong\""_s;
        // Leaving out the steps is refused, whereas an empty list is accepted, as in everyForm().
        QTest::newRow("no steps") << fileWith("[]", R"([{"name": "s"}])") << u"sequence 1 (\"s\"): no \"steps\""_s;
        QTest::newRow("negative delay") << fileWith("[" + ping + "]", R"([{"name": "s", "steps": [{"payload": "ping", "delay_ms": -1}]}])")
                                        << u"sequence 1 (\"s\"), step 1: \"delay_ms\" must be a whole number from 0 to 3600000"_s;
        QTest::newRow("fractional repeat") << fileWith("[]", R"([{"name": "s", "steps": [], "repeat": 1.5}])")
                                           << u"sequence 1 (\"s\"): \"repeat\" must be a whole number"_s;
        QTest::newRow("unknown step key") << fileWith("[" + ping + "]", R"([{"name": "s", "steps": [{"payload": "ping", "wait": 1}]}])")
                                          << u"sequence 1 (\"s\"), step 1: unknown key \"wait\""_s;
        // clang-format on
    }

    void refusesWithThePlaceAtFault()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, refusal);
        const QString refused = refusalOf(json);
        // The expected text may start the message or follow a colon and a space. Rows can thus
        // leave out the leading place, but a match cannot begin in the middle of a phrase.
        QVERIFY2(refused.startsWith(refusal) || refused.contains(u": "_s + refusal),
                 qPrintable(refused));
    }

    // Read, kept or imported over: a newer version's file is never written.
    void newerVersionIsLeftAsItIs()
    {
        const QString path = m_dir.filePath(u"newer.json"_s);
        const QByteArray newer = fileWith("[]", "[]", "2");
        writeBytes(path, newer);
        QVERIFY_THROWS_EXCEPTION(NewerPayloadsFile, readSavedPayloadsFile(path));
        SavedSends &saved = m_features->savedSends;
        // Setting the path to a newer file does not throw by itself. The refusal comes from the
        // calls that would write to it.
        saved.setPath(path);
        QVERIFY_THROWS_EXCEPTION(NewerPayloadsFile, saved.keep(textPayload(u"p"_s, u"x"_s)));
        const QString other = m_dir.filePath(u"other.json"_s);
        writeSavedPayloadsFile(other, everyForm());
        // The file imported from is readable and valid. The refusal is about the target, which the
        // import would have to overwrite.
        QVERIFY_THROWS_EXCEPTION(NewerPayloadsFile, saved.importFrom(other));
        QCOMPARE(contentOf(path), newer);
    }

    // A file that cannot be written: nothing changes, on disk or in the list.
    void unwritableChangesNothing()
    {
        const QString folder = m_dir.filePath(u"folder"_s);
        const QString path = folder + u"/payloads.json"_s;
        // The folder does not exist yet, so this write also has to create it.
        writeSavedPayloadsFile(path, everyForm());
        SavedSends &saved = m_features->savedSends;
        saved.setPath(path);
        QCOMPARE(saved.payloads(), everyForm());
        QVERIFY(QFile::rename(folder, folder + u".away"_s));
        // A plain file now sits under the folder's name, so the path below it can be neither
        // opened nor created. Unlike removed write permission, this also stops a test run as root.
        writeBytes(folder, "a file where the folder was");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, saved.keep(textPayload(u"new"_s, u"x"_s)));
        // The list in memory must match the disk again after the failed write, so the new payload
        // may be taken over only once the file is written.
        QCOMPARE(saved.payloads(), everyForm());
        QCOMPARE(contentOf(folder), QByteArray("a file where the folder was"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, saved.exportTo(folder + u"/out.json"_s));
    }

    void missingFileHoldsNothing()
    {
        // A missing file is a normal first start and reads as an empty list, not as an error.
        QCOMPARE(readSavedPayloadsFile(m_dir.filePath(u"none.json"_s)), SavedPayloads{});
    }

    void keepAddsOrReplacesByName()
    {
        SavedSends &saved = m_features->savedSends;
        const QString path = m_dir.filePath(u"kept.json"_s);
        saved.setPath(path);
        saved.keep(textPayload(u"a"_s, u"1"_s));
        saved.keep(textPayload(u"b"_s, u"2"_s));
        // The third call finds "a" already there and replaces it in place. It stays ahead of "b"
        // and does not move to the end.
        saved.keep(textPayload(u"a"_s, u"3"_s));
        SavedPayloads expected;
        expected.payloads << textPayload(u"a"_s, u"3"_s) << textPayload(u"b"_s, u"2"_s);
        QCOMPARE(saved.payloads(), expected);
        // Each keep() is on disk when it returns, with no separate save.
        QCOMPARE(readSavedPayloadsFile(path), expected);
    }

    // What could not be read back is not kept.
    void keepsOnlyWhatReadsBack_data()
    {
        QTest::addColumn<SavedPayload>("payload");
        QTest::addColumn<QString>("refusal");
        // The wording is the same as when a file is read, place included, so one set of checks
        // serves both ways in.
        QTest::newRow("blank name")
            << textPayload(u" "_s, u"x"_s) << u"payload 1 (\" \"): \"name\" is empty"_s;
        QTest::newRow("odd hex") << SavedPayload{u"h"_s, SavedPayload::Kind::Hex, u"0"_s, false,
                                                 std::nullopt}
                                 << u"payload 1 (\"h\"): \"data\" is not whole hex pairs"_s;
    }

    void keepsOnlyWhatReadsBack()
    {
        QFETCH(SavedPayload, payload);
        QFETCH(QString, refusal);
        const QString path = m_dir.filePath(u"checked.json"_s);
        SavedSends &saved = m_features->savedSends;
        saved.setPath(path);
        try {
            saved.keep(payload);
            // Reached only if keep() accepted the payload. QFAIL returns from the test without
            // throwing, so the handler below does not swallow it.
            QFAIL("kept");
        } catch (const std::invalid_argument &refused) {
            QCOMPARE(QString::fromUtf8(refused.what()), refusal);
        }
        // The refusal must come before any writing. The second row also depends on this, since it
        // uses the same path and expects no file there.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(saved.payloads(), SavedPayloads{});
    }

    void bytesOfAPayload_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        const int text = int(SavedPayload::Kind::Text);
        const int hex = int(SavedPayload::Kind::Hex);
        // A line break in the stored text is a single LF and is sent as CR LF.
        QTest::newRow("text lines as CR LF")
            << text << u"a\nb"_s << u"UTF-8"_s << QByteArray("a\r\nb");
        QTest::newRow("text in GB18030")
            << text << u"中"_s << u"GB18030"_s << QByteArray("\xD6\xD0");
        // Spaces and tabs between pairs are skipped and both letter cases are read.
        QTest::newRow("hex pairs")
            << hex << u"01 0a\tFF"_s << u"UTF-8"_s << QByteArray("\x01\x0A\xFF", 3);
    }

    void bytesOfAPayload()
    {
        QFETCH(int, kind);
        QFETCH(QString, data);
        QFETCH(QString, encoding);
        QFETCH(QByteArray, bytes);
        const SavedPayload payload{u"p"_s, SavedPayload::Kind(kind), data, false, std::nullopt};
        // An encoding name that is not known would make value() throw and fail the row.
        QCOMPARE(savedPayloadBytes(payload, TextEncoding::named(encoding).value()), bytes);
    }

    // Fields are filled at each send, each payload counting its own {seq}.
    void fieldsCountPerPayload()
    {
        SavedPayloads file;
        // {seq:1} is filled with a counter one byte wide that starts at 0: a raw byte, not a
        // digit, even in a text payload.
        file.payloads << SavedPayload{u"a"_s, SavedPayload::Kind::Hex, u"AA {seq:1}"_s, true,
                                      std::nullopt}
                      << SavedPayload{u"b"_s, SavedPayload::Kind::Text, u"b{seq:1}"_s, true,
                                      std::nullopt};
        const QString path = m_dir.filePath(u"fields.json"_s);
        writeSavedPayloadsFile(path, file);
        m_features->savedSends.setPath(path);
        // The payload "b" sits between sends of "a" to show whose counter moves: "a" gets 0, 1 and
        // 2 and "b" gets its own 0. One shared counter would give "b" a 2 and the last "a" a 3.
        for (const QString &name : {u"a"_s, u"a"_s, u"b"_s, u"a"_s})
            m_features->savedSends.send(name);
        QList<QByteArray> sent;
        // Reading ends after 200 ms without a datagram, so one that was sent too many would also
        // be picked up and fail the comparison.
        while (const std::optional<Received> got = m_peer.receive(200ms))
            sent << QByteArray::fromStdString(got->data);
        // The length is given because the strings hold zero bytes, at which QByteArray would
        // otherwise stop.
        QCOMPARE(sent,
                 (QList<QByteArray>{QByteArray("\xAA\x00", 2), QByteArray("\xAA\x01", 2),
                                    QByteArray("b\x00", 2), QByteArray("\xAA\x02", 2)}));
        QVERIFY(m_failures.reported.isEmpty());
    }

    // Each step in order, the whole repeated; its own destination where it has one.
    void sequencePlaysInOrder()
    {
        LoopbackPeer own;
        SavedPayloads file;
        file.payloads << textPayload(u"one"_s, u"1"_s) << textPayload(u"two"_s, u"2"_s)
                      << SavedPayload{u"aside"_s, SavedPayload::Kind::Hex, u"33"_s, false,
                                      Destination{u"127.0.0.1"_s, own.port()}};
        // Each pair is a payload and its delay in milliseconds, and the 2 plays the list twice.
        // The shared peer sees 1, 2, 1 in each round, giving 121121, while "aside" goes to the
        // other peer. Its hex 33 is the character 3.
        file.sequences << PayloadSequence{
            u"s"_s, {{u"one"_s, 0}, {u"two"_s, 5}, {u"aside"_s, 0}, {u"one"_s, 1}}, 2};
        const QString path = m_dir.filePath(u"sequence.json"_s);
        writeSavedPayloadsFile(path, file);
        SavedSends &saved = m_features->savedSends;
        saved.setPath(path);
        QSignalSpy finished(&saved, &SavedSends::finished);
        saved.send(u"s"_s);
        // send() only begins a sequence and returns while it is still playing; the steps need the
        // event loop that the next line runs.
        QVERIFY(saved.playing());
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QString order;
        while (const std::optional<Received> got = m_peer.receive(200ms))
            order += QString::fromStdString(got->data);
        QCOMPARE(order, u"121121"_s);
        QCOMPARE(QString::fromStdString(own.receive()->data), u"3"_s);
        QCOMPARE(QString::fromStdString(own.receive()->data), u"3"_s);
        QVERIFY(m_failures.reported.isEmpty());
    }

    void stopEndsThePlay()
    {
        SavedPayloads file;
        file.payloads << textPayload(u"one"_s, u"1"_s);
        // The repeat of 0 never ends by itself, so only the close() below can stop the play. Its
        // step has a delay of 20 ms.
        file.sequences << PayloadSequence{u"s"_s, {{u"one"_s, 20}}, 0};
        const QString path = m_dir.filePath(u"forever.json"_s);
        writeSavedPayloadsFile(path, file);
        SavedSends &saved = m_features->savedSends;
        saved.setPath(path);
        saved.send(u"s"_s);
        int beats = 0;
        // The condition is evaluated again on each try and takes at most one datagram each time,
        // so beats adds up over the tries. receive() must not block here, because the play
        // advances only when events are processed between tries.
        QTRY_VERIFY((beats += m_peer.receive(0ms) ? 1 : 0) >= 2);
        // Closing the whole feature set has to end a play that is under way, without a separate
        // stop.
        m_features->close();
        QVERIFY(!saved.playing());
        // Datagrams sent before the close may still be queued, so they are dropped first. The 100
        // ms that follow leave room for five more delays, and anything arriving then was sent
        // after the close.
        while (m_peer.receive(0ms)) { }
        QTest::qWait(100);
        QVERIFY(!m_peer.receive(0ms));
    }

    void refusesWhatCannotBeSent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("unknown name")
            << u"nobody"_s << u"no payload or sequence named \"nobody\""_s;
        // Reading the file accepted this payload; its field is only parsed when it is sent.
        // Characters are counted from 1, so a fault at the very start of the data is at character
        // 1.
        QTest::newRow("malformed field")
            << u"broken"_s << u"at character 1: {seq:3}: the width must be 1, 2, 4 or 8"_s;
    }

    void refusesWhatCannotBeSent()
    {
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        const QString path = m_dir.filePath(u"every.json"_s);
        writeSavedPayloadsFile(path, everyForm());
        m_features->savedSends.setPath(path);
        // Taken before the attempt and compared afterwards, to show that a refused send puts
        // nothing on the wire and does not count as sent.
        const std::uint64_t sent = m_features->endpoint.counters().sent;
        try {
            m_features->savedSends.send(name);
            QFAIL("sent");
        } catch (const std::exception &refused) {
            QCOMPARE(QString::fromUtf8(refused.what()), refusal);
        }
        QCOMPARE(m_features->endpoint.counters().sent, sent);
    }

private:
    // Members are destroyed in reverse order, so a feature set still alive goes before the peer
    // and the failure rule it was built with.
    QTemporaryDir m_dir;
    RecordedFailures m_failures;
    LoopbackPeer m_peer;
    std::unique_ptr<FeatureSet> m_features;
};

QTEST_GUILESS_MAIN(TestSavedPayloads)

#include "tst_savedpayloads.moc"
