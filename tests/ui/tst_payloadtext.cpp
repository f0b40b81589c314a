// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "windowtestmain.h"
#include "ui/payloadtext.h"
#include "ui/peerentry.h"
#include "ui/udpmainu.h"

#include <QGlyphRun>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

// UTF-8 of a literal, a leading byte-order mark included.
QByteArray utf8(const char16_t *text)
{
    return QStringView(text).toUtf8();
}

QString repeated(char16_t c, int count)
{
    return QString(count, QChar(c));
}

// Payloads whose log lines between them hold every kind of mark logText makes.
QList<QByteArray> payloadsWithEveryMark()
{
    QByteArray controls;
    for (int b = 0; b < 0x20; ++b)
        controls.append(char(b));
    controls.append('\x7f');
    return {
        controls,
        utf8(u"\u0085\u009B\u00AD\u061C\u200B\u200E\u2028\u2029\u202E\u2066\uFEFF\uFDD0\uFFFF"
             u"\uFFFC\uFE0F\uE000"),
        QString::fromUcs4(U"\U000E0041\U0001FFFE").toUtf8(),
        (u"e"_s + repeated(u'\u0301', MostMarksShown + 1) + u"o"_s + repeated(u'\u0301', 1234))
            .toUtf8(),
        QByteArray("\xff\x80\xc0", 3),
    };
}

} // namespace

class TestPayloadText : public QObject
{
    Q_OBJECT

private slots:
    void sendPayloadRule_data();
    void sendPayloadRule();
    void logTextRule_data();
    void logTextRule();
    void splitPeerEntryRule_data();
    void splitPeerEntryRule();

    void everyMarkDrawsInTheLogFont();
};

void TestPayloadText::sendPayloadRule_data()
{
    QTest::addColumn<QString>("sendBoxText");
    QTest::addColumn<bool>("asHex");
    QTest::addColumn<QByteArray>("payload");

    // clang-format off
    QTest::newRow("ASCII") << "hello" << false << QByteArray("hello");
    QTest::newRow("empty") << "" << false << QByteArray();
    QTest::newRow("line break is CR LF") << "a\nb" << false << QByteArray("a\r\nb");
    QTest::newRow("line break at the end") << "a\n" << false << QByteArray("a\r\n");
    QTest::newRow("CR is no line break") << "a\rb" << false << QByteArray("a\rb");
    QTest::newRow("tab") << "a\tb" << false << QByteArray("a\tb");
    QTest::newRow("no-break space") << u"a\u00A0b"_s << false << QByteArray("a\xC2\xA0" "b");
    QTest::newRow("ideographic space") << u"a\u3000b"_s << false << QByteArray("a\xE3\x80\x80" "b");
    QTest::newRow("line separator") << u"a\u2028b"_s << false << QByteArray("a\xE2\x80\xA8" "b");
    QTest::newRow("paragraph separator") << u"a\u2029b"_s << false << QByteArray("a\xE2\x80\xA9" "b");
    QTest::newRow("NUL") << QString(QChar(0)) << false << QByteArray(1, '\0');
    QTest::newRow("CJK") << u"对方"_s << false << QByteArray("\xE5\xAF\xB9\xE6\x96\xB9");
    QTest::newRow("beyond the BMP") << QString::fromUcs4(U"\U0001F600") << false << QByteArray("\xF0\x9F\x98\x80");
    QTest::newRow("hex") << "41 42 43" << true << QByteArray("ABC");
    QTest::newRow("hex odd digit") << "ABC" << true << QByteArray("\xAB\xC0");
    QTest::newRow("hex stops at no-break space") << u"41\u00A042"_s << true << QByteArray("A");
    QTest::newRow("hex stops at ideographic space") << u"41\u300042"_s << true << QByteArray("A");
    QTest::newRow("hex stops at tab") << "41\t42" << true << QByteArray("A");
    QTest::newRow("hex stops at line break") << "41 42\n43" << true << QByteArray("AB");
    QTest::newRow("hex empty") << "" << true << QByteArray();
    // clang-format on
}

void TestPayloadText::sendPayloadRule()
{
    QFETCH(QString, sendBoxText);
    QFETCH(bool, asHex);
    QFETCH(QByteArray, payload);
    QCOMPARE(sendPayload(sendBoxText, asHex ? PayloadForm::Hex : PayloadForm::Text), payload);
}

void TestPayloadText::logTextRule_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("asHex");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("text") << QByteArray("hello") << false << "hello";
    QTest::newRow("markup is text") << QByteArray("<b>x</b>") << false << "<b>x</b>";
    QTest::newRow("UTF-8") << utf8(u"对方 é") << false << u"对方 é"_s;
    QTest::newRow("spaces stay spaces") << utf8(u"a\u00A0b\u3000c") << false << u"a\u00A0b\u3000c"_s;
    QTest::newRow("emoji") << QString::fromUcs4(U"\U0001F600").toUtf8() << false << QString::fromUcs4(U"\U0001F600");

    // Only CR LF, a lone CR and a lone LF break the line.
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo") << false << "one\ntwo";
    QTest::newRow("lone CR") << QByteArray("one\rtwo") << false << "one\ntwo";
    QTest::newRow("lone LF") << QByteArray("one\ntwo") << false << "one\ntwo";
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << false << "a\n\nb";
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << false << "a\n\nb";
    QTest::newRow("line separator") << utf8(u"ok\u2028x") << false << "ok<U+2028>x";
    QTest::newRow("paragraph separator forges no line") << utf8(u"ok\u2029" "127.0.0.1:9999 spoofed") << false << "ok<U+2029>127.0.0.1:9999 spoofed";
    QTest::newRow("NEL") << utf8(u"a\u0085b") << false << "a<U+0085>b";
    QTest::newRow("frame markers") << utf8(u"a\uFDD0\uFDD1b") << false << "a<U+FDD0><U+FDD1>b";

    // C0 controls and DEL as control pictures.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << false << u"a\u2400b"_s;
    QTest::newRow("tab") << QByteArray("a\tb") << false << u"a\u2409b"_s;
    QTest::newRow("BEL") << QByteArray("\a") << false << u"\u2407"_s;
    QTest::newRow("ESC sequence") << QByteArray("\x1b[31mred\x1b[0m") << false << u"\u241B[31mred\u241B[0m"_s;
    QTest::newRow("vertical tab and form feed") << QByteArray("\v\f") << false << u"\u240B\u240C"_s;
    QTest::newRow("DEL") << QByteArray("\x7f") << false << u"\u2421"_s;

    // C1 controls, format characters and the like as their code.
    QTest::newRow("CSI") << utf8(u"\u009B31m") << false << "<U+009B>31m";
    QTest::newRow("byte 9B alone is no UTF-8") << QByteArray("\x9b" "31m") << false << u"\uFFFD31m"_s;
    QTest::newRow("leading byte-order mark") << utf8(u"\uFEFFhi") << false << "<U+FEFF>hi";
    QTest::newRow("zero-width space") << utf8(u"a\u200Bb") << false << "a<U+200B>b";
    QTest::newRow("zero-width joiners") << utf8(u"a\u200C\u200Db") << false << "a<U+200C><U+200D>b";
    QTest::newRow("word joiner") << utf8(u"a\u2060b") << false << "a<U+2060>b";
    QTest::newRow("soft hyphen") << utf8(u"a\u00ADb") << false << "a<U+00AD>b";
    QTest::newRow("right-to-left override") << utf8(u"abc\u202Edef\u202Cghi") << false << "abc<U+202E>def<U+202C>ghi";
    QTest::newRow("bidi marks") << utf8(u"\u200E\u200F\u061C") << false << "<U+200E><U+200F><U+061C>";
    QTest::newRow("bidi isolates") << utf8(u"\u2066\u2067\u2068\u2069") << false << "<U+2066><U+2067><U+2068><U+2069>";
    QTest::newRow("Hangul filler") << utf8(u"a\u3164b") << false << "a<U+3164>b";
    QTest::newRow("combining grapheme joiner") << utf8(u"a\u034Fb") << false << "a<U+034F>b";
    QTest::newRow("noncharacter") << utf8(u"\uFFFF") << false << "<U+FFFF>";
    QTest::newRow("tag character") << QString::fromUcs4(U"a\U000E0041").toUtf8() << false << "a<U+E0041>";
    QTest::newRow("object replacement character") << utf8(u"a\uFFFCb") << false << "a<U+FFFC>b";
    QTest::newRow("variation selectors") << QString::fromUcs4(U"a\uFE00\uFE0F\U000E0100\U000E01EFb").toUtf8() << false << "a<U+FE00><U+FE0F><U+E0100><U+E01EF>b";
    QTest::newRow("Mongolian variation selectors") << utf8(u"a\u180B\u180C\u180D\u180Fb") << false << "a<U+180B><U+180C><U+180D><U+180F>b";
    QTest::newRow("Hangul jungseong filler") << utf8(u"a\u1160\uFFA0b") << false << "a<U+1160><U+FFA0>b";
    QTest::newRow("shorthand format controls") << QString::fromUcs4(U"a\U0001BCA0\U0001D173b").toUtf8() << false << "a<U+1BCA0><U+1D173>b";
    QTest::newRow("unassigned ignorable") << utf8(u"a\uFFF0\u2065b") << false << "a<U+FFF0><U+2065>b";
    QTest::newRow("private use") << QString::fromUcs4(U"a\uE000\U000F0000\U0010FFFDb").toUtf8() << false << "a<U+E000><U+F0000><U+10FFFD>b";
    QTest::newRow("marks after an ignorable") << utf8(u"e\uFE0F\u0301") << false << u"e<U+FE0F>\u0301"_s;

    QTest::newRow("invalid UTF-8") << QByteArray("a\xff" "b") << false << u"a\uFFFDb"_s;
    QTest::newRow("cut short UTF-8") << QByteArray("a\xe5\xaf") << false << u"a\uFFFD\uFFFD"_s;

    // Combining marks: a few per character, the rest counted.
    QTest::newRow("accent") << utf8(u"e\u0301") << false << u"e\u0301"_s;
    const QString most = repeated(u'\u0301', MostMarksShown);
    QTest::newRow("most marks") << (u"e"_s + most).toUtf8() << false << u"e"_s + most;
    QTest::newRow("one mark more") << (u"e"_s + most + u"\u0301"_s).toUtf8() << false << u"e"_s + most + u"<+1 mark>"_s;
    QTest::newRow("a flood of marks") << (u"e"_s + repeated(u'\u0301', 3000)).toUtf8() << false << QString(u"e"_s + most + u"<+%1 marks>"_s).arg(3000 - MostMarksShown);
    QTest::newRow("counted per character") << (u"a"_s + repeated(u'\u0300', 10) + u"b"_s + repeated(u'\u0300', 10)).toUtf8() << false << u"a"_s + repeated(u'\u0300', MostMarksShown) + u"<+2 marks>b"_s + repeated(u'\u0300', MostMarksShown) + u"<+2 marks>"_s;
    QTest::newRow("a line break ends the run") << (u"a"_s + repeated(u'\u0300', 9) + u"\n"_s + repeated(u'\u0300', 2)).toUtf8() << false << u"a"_s + repeated(u'\u0300', MostMarksShown) + u"<+1 mark>\n"_s + repeated(u'\u0300', 2);

    // The hex form shows every byte.
    QTest::newRow("hex") << QByteArray("AB") << true << "41 42 ";
    QTest::newRow("hex of a separator") << utf8(u"\u2029") << true << "E2 80 A9 ";
    QTest::newRow("hex of marks") << utf8(u"\u0301\u0301") << true << "CC 81 CC 81 ";
    QTest::newRow("empty") << QByteArray() << false << "";
    // clang-format on
}

void TestPayloadText::logTextRule()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, asHex);
    QFETCH(QString, shown);
    QCOMPARE(logText(payload, asHex ? PayloadForm::Hex : PayloadForm::Text), shown);
}

void TestPayloadText::splitPeerEntryRule_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    // clang-format off
    QTest::newRow("address and port") << "10.0.0.5:9000" << "10.0.0.5" << "9000";
    QTest::newRow("no colon") << "9000" << "" << "9000";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("colon alone") << ":" << "" << "";
    QTest::newRow("first colon counts") << "a:b:c" << "a" << "b:c";
    QTest::newRow("IPv6 entry") << "[::1]:5000" << "::1" << "5000";
    QTest::newRow("IPv6 entry with scope") << "[fe80::1%eth0]:5000" << "fe80::1%eth0" << "5000";
    QTest::newRow("IPv6 mapped") << "[::ffff:1.2.3.4]:7" << "::ffff:1.2.3.4" << "7";
    QTest::newRow("bracket without ]:") << "[::1]5000" << "[" << ":1]5000";
    // clang-format on
}

void TestPayloadText::splitPeerEntryRule()
{
    QFETCH(QString, entry);
    QFETCH(QString, host);
    QFETCH(QString, port);
    const Destination destination = splitPeerEntry(entry);
    QCOMPARE(destination.host, host);
    QCOMPARE(destination.port, port);
}

// Each character of the marks has a glyph of its own in the log's font or
// one of its fallbacks: none draws as the empty box of a missing glyph.
void TestPayloadText::everyMarkDrawsInTheLogFont()
{
    const TForm1 form;
    const QFont font = form.revmemo->font();

    QSet<char32_t> shown;
    for (const QByteArray &payload : payloadsWithEveryMark())
        for (const char32_t c : logText(payload, PayloadForm::Text).toUcs4())
            shown.insert(c);
    shown.remove(U'\n');
    // The shapes of the marks: control pictures, "<U+...>", "<+N marks>", U+FFFD.
    QVERIFY(shown.contains(0x2400) && shown.contains(0x241F) && shown.contains(0x2421));
    QVERIFY(shown.contains(U'<') && shown.contains(U'+') && shown.contains(U'F'));
    QVERIFY(shown.contains(U'k') && shown.contains(0xFFFD));

    for (const char32_t c : std::as_const(shown)) {
        if (QChar::isMark(c))
            continue; // Kept as received, not a mark of ours.
        QTextLayout layout(QString::fromUcs4(&c, 1), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY2(!runs.isEmpty(), qPrintable(QStringLiteral("U+%1").arg(uint(c), 4, 16)));
        for (const QGlyphRun &run : runs)
            for (const quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0,
                         qPrintable(QStringLiteral("U+%1 in %2")
                                        .arg(uint(c), 4, 16)
                                        .arg(run.rawFont().familyName())));
    }
}

TAMSEL_WINDOW_TEST_MAIN(TestPayloadText)

#include "tst_payloadtext.moc"
