// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "accountedbytes.h"
#include "core/textencoding.h"

#include <QRandomGenerator>
#include <QTest>

#include <unicode/ucnv.h>

using namespace Qt::StringLiterals;
using Kind = DecodedText::Unshown::Kind;

namespace {

// An unknown name ends the whole run through qFatal, since the names passed here are fixed in the
// tests' own table.
TextEncoding encodingNamed(const QString &name)
{
    const std::optional<TextEncoding> encoding = TextEncoding::named(name);
    if (!encoding)
        qFatal("no encoding %s", qPrintable(name));
    return *encoding;
}

// The runs as "FROM:HEX kind", one after the other.
QString runsOf(const DecodedText &decoded)
{
    // Indexed by the value of Kind, so the names have to stay in the order of that enum.
    static const char *const KindNames[] = {"invalid", "switch", "signature"};
    QStringList runs;
    // The number before the @ is the run's first byte in the payload, the one after it the place
    // in the decoded text where the run belongs. In "6@2:1B 28 42 switch" the escape starts at
    // byte 6 and stands before the third character.
    for (const DecodedText::Unshown &run : decoded.unshown)
        runs << u"%1@%2:%3 %4"_s.arg(run.from).arg(run.at).arg(
            QString::fromLatin1(run.bytes.toHex(' ').toUpper()),
            QLatin1StringView(KindNames[int(run.kind)]));
    return runs.join(u", "_s);
}

// A name --encoding takes (none with a comma) for each of ICU's converters
// that has one.
QStringList everyConverterName()
{
    QStringList names;
    for (int32_t i = 0; i < ucnv_countAvailable(); ++i) {
        const char *converter = ucnv_getAvailableName(i);
        UErrorCode error = U_ZERO_ERROR;
        const uint16_t aliases = ucnv_countAliases(converter, &error);
        // ISCII's converter writes each letter only after the byte that
        // follows it, and reports an invalid byte ahead of the letter before
        // it, so its bytes cannot be placed in order one at a time.
        if (QByteArrayView(converter).startsWith("ISCII"))
            continue;
        for (uint16_t alias = 0; alias < aliases; ++alias) {
            const QString name = QString::fromLatin1(ucnv_getAlias(converter, alias, &error));
            // The first usable alias is enough, so a converter is listed once at most; one whose
            // aliases all hold a comma is left out.
            if (U_SUCCESS(error) && !name.contains(u',')) {
                names << name;
                break;
            }
        }
    }
    return names;
}

// Valid text in the encoding: as much of a mixed sample as it can carry.
QByteArray sampleIn(const TextEncoding &encoding)
{
    QByteArray bytes;
    // The pieces are encoded one by one, so a character the encoding lacks does not touch the
    // others.
    for (const QString &piece : {u"A"_s, u"亜"_s, u"é"_s, u"가"_s, u"\n"_s, u"Ж"_s, u"z"_s})
        bytes += encoding.encode(piece).bytes;
    return bytes;
}

// The same fixed payloads go to every encoding, so escapes, shifts and signatures that mean
// something in one are also tried where they are plain or invalid bytes. The two encoded texts add
// input that fits the encoding.
QList<QByteArray> payloadsFor(const TextEncoding &encoding)
{
    QList<QByteArray> payloads = {
        QByteArray("\x1B$B0!\x1B(Bb"),
        QByteArray("\x1B-A\x1B-AA"),
        QByteArray("\xFE\xFF\0A", 4),
        QByteArray("\xFF\xFE"
                   "A\0",
                   4),
        QByteArray("\0\0\xFE\xFF\0\0\0A", 8),
        QByteArray("~{0!0!~}A~"),
        QByteArray("+AGE-x+A"),
        QByteArray("\x0E\x45\x41\x0F\xC1\x0E"),
        sampleIn(encoding),
        encoding.encode(u"亜亜亜 A 가"_s).bytes,
    };
    // The seed is fixed and the generator is made anew on each call, so every encoding gets the
    // same four payloads and a failure can be repeated.
    QRandomGenerator random(20261218);
    for (int i = 0; i < 4; ++i) {
        // Lengths run from 1 to 48, as bounded() leaves out its upper limit.
        QByteArray bytes(1 + random.bounded(48), '\0');
        for (char &byte : bytes)
            byte = char(random.bounded(256));
        payloads << bytes;
    }
    return payloads;
}

} // namespace

// decode() compares the exact text and runs for a few chosen payloads. everyByteShows() has no
// expected text; it only checks, for each converter listed, that no byte is lost.
class TestTextEncoding : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void everyByteShows_data();
    void everyByteShows();
};

void TestTextEncoding::decode_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("runs");

    // clang-format off
    QTest::newRow("UTF-8") << "UTF-8" << QByteArray("a\xE4" "b") << "ab" << "1@1:E4 invalid";
    QTest::newRow("ISO-2022-JP escape") << "ISO-2022-JP" << QByteArray("\x1B$B") << "" << "0@0:1B 24 42 switch";
    // Byte 0 is the a, 1 to 3 the first escape, 4 and 5 the two bytes of 亜, 6 to 8 the second
    // escape and 9 the b.
    QTest::newRow("ISO-2022-JP") << "ISO-2022-JP" << QByteArray("a\x1B$B0!\x1B(Bb") << u"a亜b"_s << "1@1:1B 24 42 switch, 6@2:1B 28 42 switch";
    // An escape that the payload ends in the middle of counts as invalid, not as a switch.
    QTest::newRow("ISO-2022-JP escape cut short") << "ISO-2022-JP" << QByteArray("\x1B$") << "" << "0@0:1B 24 invalid";
    // Two escapes with no character between them come out as one run of six bytes.
    QTest::newRow("compound text") << "x11-compound-text" << QByteArray("\x1B-A\x1B-AA") << "A" << "0@0:1B 2D 41 1B 2D 41 switch";
    QTest::newRow("HZ") << "HZ" << QByteArray("~{0!0!~}A") << u"啊啊A"_s << "0@0:7E 7B switch, 6@2:7E 7D switch";
    // The length is given because the literal holds a zero byte, at which the array would
    // otherwise end.
    QTest::newRow("UTF-16 signature") << "UTF-16" << QByteArray("\xFE\xFF\0A", 4) << "A" << "0@0:FE FF signature";
    QTest::newRow("UTF-16 odd byte") << "UTF-16" << QByteArray("\xFE") << "" << "0@0:FE invalid";
    QTest::newRow("UTF-32 signature") << "UTF-32" << QByteArray("\0\0\xFE\xFF\0\0\0A", 8) << "A" << "0@0:00 00 FE FF signature";
    // With no signature the bytes are read with the highest first, and there is no run to show.
    QTest::newRow("UTF-32 without signature") << "UTF-32" << QByteArray("\0\0\0A\0\0\0B", 8) << "AB" << "";
    QTest::newRow("UTF-32 cut short") << "UTF-32" << QByteArray("\0\0\xFE", 3) << "" << "0@0:00 00 FE invalid";
    // Here the name already sets the byte order, so FE FF is a character of the text and not a
    // signature, unlike in the UTF-16 row above.
    QTest::newRow("UTF-16BE keeps its byte-order mark") << "UTF-16BE" << QByteArray("\xFE\xFF\0A", 4) << u"\uFEFFA"_s << "";
    // clang-format on
}

void TestTextEncoding::decode()
{
    QFETCH(QString, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, runs);
    const DecodedText decoded = encodingNamed(encoding).decode(bytes);
    QCOMPARE(decoded.text, text);
    QCOMPARE(runsOf(decoded), runs);
}

void TestTextEncoding::everyByteShows_data()
{
    QTest::addColumn<QString>("encoding");
    const QStringList names = everyConverterName();
    // An ICU with few or no converters would leave the table almost empty, and the test would pass
    // without checking much.
    QVERIFY(names.size() > 100);
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

// In every encoding ICU knows, every byte of a payload is part of a
// character or of a run that shows as a mark.
void TestTextEncoding::everyByteShows()
{
    QFETCH(QString, encoding);
    // The name comes from ICU's own list, so named() has to find it.
    const std::optional<TextEncoding> named = TextEncoding::named(encoding);
    QVERIFY(named);
    for (const QByteArray &payload : payloadsFor(*named)) {
        const DecodedText decoded = named->decode(payload);
        // An empty result means that each byte is accounted for; otherwise the text says what is
        // wrong, and the message adds the payload and its runs. The first bad payload ends the
        // row.
        const QString wrong = unaccountedBytes(payload, decoded);
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(wrong + u" in "_s + QString::fromLatin1(payload.toHex(' ')) + u": "_s
                            + runsOf(decoded)));
    }
}

QTEST_APPLESS_MAIN(TestTextEncoding)
#include "tst_textencoding.moc"
