// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/probe.h"

#include <QByteArray>
#include <QTest>

#include <span>
#include <string_view>

namespace {

std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray written(const net::Probe &probe, int size)
{
    // The fill of 0xEE shows up in the layout comparison wherever writeProbe leaves a byte
    // untouched, the zero bytes of the header included.
    QByteArray datagram(size, '\xEE');
    net::writeProbe(std::span<char>(datagram.data(), datagram.size()), probe);
    return datagram;
}

} // namespace

// The first test pins the wire layout byte by byte, and the others build on it: they read probes
// back, patch fields in place and feed in datagrams that must be refused. Written bytes come from
// written() and go to readProbe() through view(), which copies nothing, so the array has to
// outlive the view.
class TestProbe : public QObject
{
    Q_OBJECT

private slots:
    void layoutIsTheDocumentedOne();
    void readsWhatWasWritten();
    void stampAndNumberChangeOnlyTheirFields();
    void notAProbe_data();
    void notAProbe();
    void longerHeaderIsAccepted();
};

void TestProbe::layoutIsTheDocumentedOne()
{
    // Fields are big-endian: header length 0x0020 at offset 6, stream at 8, sequence at 12, send
    // time at 20, four zero bytes at 28. The pattern starts at offset 32 with 0x20, its own
    // offset, and not with zero.
    const QByteArray datagram = written({0x01020304, 0x1112131415161718, 0x2122232425262728}, 40);
    QCOMPARE(datagram.toHex(' '),
             QByteArray("54 4d 53 4c 01 00 00 20 01 02 03 04 11 12 13 14 15 16 17 18 "
                        "21 22 23 24 25 26 27 28 00 00 00 00 20 21 22 23 24 25 26 27"));
    // The pattern goes by the offset, so it wraps at 256.
    const QByteArray longer = written({}, 300);
    QCOMPARE(static_cast<unsigned char>(longer[255]), 255u);
    QCOMPARE(static_cast<unsigned char>(longer[256]), 0u);
    // 299 - 256 = 43.
    QCOMPARE(static_cast<unsigned char>(longer[299]), 43u);
}

void TestProbe::readsWhatWasWritten()
{
    // The top values of stream and sequence would show a sign extension or a narrowing on the way
    // through the bytes.
    const net::Probe sent{0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 1'800'000'000'123'456'789};
    // 32 is a header with no pattern after it, 33 adds a single byte, and 65507 is the largest UDP
    // payload over IPv4.
    for (int size : {32, 33, 1400, 65507}) {
        const auto read = net::readProbe(view(written(sent, size)));
        QVERIFY(read);
        QCOMPARE(read->stream, sent.stream);
        QCOMPARE(read->sequence, sent.sequence);
        QCOMPARE(read->sendTimeNs, sent.sendTimeNs);
    }
}

void TestProbe::stampAndNumberChangeOnlyTheirFields()
{
    QByteArray datagram = written({7, 9, 0}, 64);
    const QByteArray before = datagram;
    net::stampProbe(std::span<char>(datagram.data(), datagram.size()), 0x0102030405060708);
    QCOMPARE(datagram.left(20), before.left(20));
    QCOMPARE(datagram.mid(20, 8).toHex(), QByteArray("0102030405060708"));
    QCOMPARE(datagram.mid(28), before.mid(28));
    QCOMPARE(net::readProbe(view(datagram))->sendTimeNs, 0x0102030405060708u);
    // A fresh copy, taken after the stamping, so that the comparisons below also show that
    // numbering keeps the stamp.
    const QByteArray stamped = datagram;
    net::numberProbe(std::span<char>(datagram.data(), datagram.size()), 0x1112131415161718);
    QCOMPARE(datagram.left(12), stamped.left(12));
    QCOMPARE(datagram.mid(12, 8).toHex(), QByteArray("1112131415161718"));
    QCOMPARE(datagram.mid(20), stamped.mid(20));
}

void TestProbe::notAProbe_data()
{
    QTest::addColumn<QByteArray>("datagram");

    // The altered rows change one byte of this valid probe, so a refusal can be put down to that
    // byte.
    const QByteArray good = written({1, 2, 3}, 48);
    QByteArray otherMagic = good;
    otherMagic[0] = 't';
    QByteArray otherVersion = good;
    otherVersion[4] = 2;
    QByteArray shortHeader = good;
    shortHeader[7] = 31;
    QByteArray headerPastTheEnd = good;
    // One more than the 48 bytes there are, the smallest header length that runs past the end.
    headerPastTheEnd[7] = 49;
    QByteArray hugeHeader = good;
    hugeHeader[6] = '\xFF';

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("magic only") << QByteArray("TMSL");
    QTest::newRow("one byte short") << good.left(31);
    QTest::newRow("other magic") << otherMagic;
    QTest::newRow("other version") << otherVersion;
    QTest::newRow("header length below 32") << shortHeader;
    QTest::newRow("header length past the datagram") << headerPastTheEnd;
    QTest::newRow("header length 65,311") << hugeHeader;
}

void TestProbe::notAProbe()
{
    QFETCH(QByteArray, datagram);
    QVERIFY(!net::readProbe(view(datagram)));
}

void TestProbe::longerHeaderIsAccepted()
{
    // A later writer may add to the header; flags are ignored.
    QByteArray datagram = written({5, 6, 7}, 64);
    datagram[5] = '\x80';
    // 48 is above the 32 bytes known here and within the 64 of the datagram, so the probe is read,
    // with the known fields at their usual offsets.
    datagram[7] = 48;
    const auto read = net::readProbe(view(datagram));
    QVERIFY(read);
    QCOMPARE(read->sequence, 6u);
}

QTEST_APPLESS_MAIN(TestProbe)
#include "tst_probe.moc"
