// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "windowtestmain.h"
#include "windowcontrols.h"
#include "core/encodingchoice.h"
#include "core/payloadtext.h"
#include "core/peerentry.h"
#include "ui/mainwindow.h"
#include "core/unencodabletext.h"

#include <QGlyphRun>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

// UTF-8 of a literal, a leading byte-order mark included.
QByteArray utf8(const char16_t *text)
{
    // The literal is read up to its first NUL, so payloads that hold a NUL are built as a
    // QByteArray with a length instead.
    return QStringView(text).toUtf8();
}

QString repeated(char16_t c, int count)
{
    return QString(count, QChar(c));
}

// Payloads whose log lines between them hold every kind of mark logText makes.
QList<QByteArray> payloadsWithEveryMark()
{
    // Gives 33 bytes: 0x00 to 0x1F and DEL. LF and CR are not neighbours here, so they make two
    // separate line breaks.
    QByteArray controls;
    for (int b = 0; b < 0x20; ++b)
        controls.append(char(b));
    controls.append('\x7f');
    // The order matters: markSpansCoverEachMark_data() picks these by index and states a mark
    // count for each. The combining marks are one over the limit after "e" and far over it after
    // "o", which gives both the singular and the plural form of the counting mark.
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

TextEncoding encodingNamed(const QString &name)
{
    const std::optional<TextEncoding> encoding = TextEncoding::named(name);
    // QVERIFY returns from the function without a value and so cannot be used here; a wrong name
    // in a data row ends the whole test program instead.
    if (!encoding)
        qFatal("no encoding %s", qPrintable(name));
    return *encoding;
}

// Exactly one mark, whole.
const QRegularExpression OneMark(
    QStringLiteral("^<(U\\+[0-9A-F]{4,6}|0x[0-9A-F]{2}|[A-Z]{2,3}[0-9]?|\\+\\d+ marks?)>$"));

} // namespace

// The rule tests call sendPayload() and logText() directly with rows of input and expected output:
// first with the default encoding, then with a named one. Only the last test makes a window, since
// it needs the font of the log.
class TestPayloadText : public QObject
{
    Q_OBJECT

private slots:
    void sendPayloadRule_data();
    void sendPayloadRule();
    void logTextRule_data();
    void logTextRule();
    void logTextInEncoding_data();
    void logTextInEncoding();
    void markSpansCoverEachMark_data();
    void markSpansCoverEachMark();
    void sendPayloadInEncoding_data();
    void sendPayloadInEncoding();
    void unencodableCharactersAreRefused_data();
    void unencodableCharactersAreRefused();
    void unknownEncodingNames();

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
    // Each line feed of the send box becomes CR LF in the payload, one at the very end included.
    QTest::newRow("line break is CR LF") << "a\nb" << false << QByteArray("a\r\nb");
    QTest::newRow("line break at the end") << "a\n" << false << QByteArray("a\r\n");
    // In the send box a CR is an ordinary character and goes out unchanged, whereas the log breaks
    // the line at a received lone CR.
    QTest::newRow("CR is no line break") << "a\rb" << false << QByteArray("a\rb");
    QTest::newRow("tab") << "a\tb" << false << QByteArray("a\tb");
    // The literal is split before "b" because a hex escape takes all hex digits that follow, and b
    // is one.
    QTest::newRow("no-break space") << u"a\u00A0b"_s << false << QByteArray("a\xC2\xA0" "b");
    QTest::newRow("ideographic space") << u"a\u3000b"_s << false << QByteArray("a\xE3\x80\x80" "b");
    QTest::newRow("line separator") << u"a\u2028b"_s << false << QByteArray("a\xE2\x80\xA8" "b");
    QTest::newRow("paragraph separator") << u"a\u2029b"_s << false << QByteArray("a\xE2\x80\xA9" "b");
    // Built from a character and a count, since a plain literal would end at the NUL.
    QTest::newRow("NUL") << QString(QChar(0)) << false << QByteArray(1, '\0');
    QTest::newRow("CJK") << u"对方"_s << false << QByteArray("\xE5\xAF\xB9\xE6\x96\xB9");
    // One character, two UTF-16 units in the QString, four bytes in UTF-8.
    QTest::newRow("beyond the BMP") << QString::fromUcs4(U"\U0001F600") << false << QByteArray("\xF0\x9F\x98\x80");
    QTest::newRow("hex") << "41 42 43" << true << QByteArray("ABC");
    // A single digit at the end is the high half of its byte: "ABC" gives AB and C0.
    QTest::newRow("hex odd digit") << "ABC" << true << QByteArray("\xAB\xC0");
    // Plain spaces may stand between the digits, but in this row and the next three another
    // separator ends the reading. What was read before it is kept: here 41, so "A", and the 42 is
    // dropped.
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
    // Without an encoding argument the text goes out as UTF-8, as the rows with non-ASCII
    // characters show.
    QCOMPARE(sendPayload(sendBoxText, asHex ? PayloadForm::Hex : PayloadForm::Text), payload);
}

void TestPayloadText::logTextRule_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("asHex");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("text") << QByteArray("hello") << false << "hello";
    // The log text is plain text, so markup needs no escaping and comes out as it was received.
    QTest::newRow("markup is text") << QByteArray("<b>x</b>") << false << "<b>x</b>";
    QTest::newRow("UTF-8") << utf8(u"对方 é") << false << u"对方 é"_s;
    QTest::newRow("spaces stay spaces") << utf8(u"a\u00A0b\u3000c") << false << u"a\u00A0b\u3000c"_s;
    QTest::newRow("emoji") << QString::fromUcs4(U"\U0001F600").toUtf8() << false << QString::fromUcs4(U"\U0001F600");

    // Only CR LF, a lone CR and a lone LF break the line.
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo") << false << "one\ntwo";
    QTest::newRow("lone CR") << QByteArray("one\rtwo") << false << "one\ntwo";
    QTest::newRow("lone LF") << QByteArray("one\ntwo") << false << "one\ntwo";
    // The first CR stands alone and the second pairs with the LF, which makes two breaks. In the
    // next row LF CR is no pair and gives two as well.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << false << "a\n\nb";
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << false << "a\n\nb";
    QTest::newRow("line separator") << utf8(u"ok\u2028x") << false << "ok<U+2028>x";
    // U+2029 starts a new paragraph in a Qt text document. Left as it is, a payload could use it
    // to put a line of its own making into the log.
    QTest::newRow("paragraph separator forges no line") << utf8(u"ok\u2029" "127.0.0.1:9999 spoofed") << false << "ok<U+2029>127.0.0.1:9999 spoofed";
    QTest::newRow("NEL") << utf8(u"a\u0085b") << false << "a<U+0085>b";
    // QTextDocument uses these two noncharacters internally for the beginning and end of a frame,
    // so they must not reach the log as they are.
    QTest::newRow("frame markers") << utf8(u"a\uFDD0\uFDD1b") << false << "a<U+FDD0><U+FDD1>b";

    // C0 controls and DEL by their names.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << false << "a<NUL>b";
    // A tab is marked in the log although the send box sends it unchanged.
    QTest::newRow("tab") << QByteArray("a\tb") << false << "a<TAB>b";
    QTest::newRow("BEL") << QByteArray("\a") << false << "<BEL>";
    // Only the ESC byte becomes a mark; the rest of the sequence is printable and stays.
    QTest::newRow("ESC sequence") << QByteArray("\x1b[31mred\x1b[0m") << false << "<ESC>[31mred<ESC>[0m";
    QTest::newRow("vertical tab and form feed") << QByteArray("\v\f") << false << "<VT><FF>";
    QTest::newRow("unit separator") << QByteArray("\x1f") << false << "<US>";
    QTest::newRow("DEL") << QByteArray("\x7f") << false << "<DEL>";

    // C1 controls, format characters and the like as their code.
    QTest::newRow("CSI") << utf8(u"\u009B31m") << false << "<U+009B>31m";
    // U+009B arrives in UTF-8 as C2 9B and is marked by its code. The byte 9B alone decodes to
    // nothing and is marked by its value.
    QTest::newRow("byte 9B alone is no UTF-8") << QByteArray("\x9b" "31m") << false << "<0x9B>31m";
    // The decoder must not swallow a byte-order mark at the start: the log shows that it was sent.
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
    // Codes beyond the BMP are written with as many digits as they need, not as two surrogates.
    QTest::newRow("tag character") << QString::fromUcs4(U"a\U000E0041").toUtf8() << false << "a<U+E0041>";
    QTest::newRow("object replacement character") << utf8(u"a\uFFFCb") << false << "a<U+FFFC>b";
    QTest::newRow("variation selectors") << QString::fromUcs4(U"a\uFE00\uFE0F\U000E0100\U000E01EFb").toUtf8() << false << "a<U+FE00><U+FE0F><U+E0100><U+E01EF>b";
    QTest::newRow("Mongolian variation selectors") << utf8(u"a\u180B\u180C\u180D\u180Fb") << false << "a<U+180B><U+180C><U+180D><U+180F>b";
    QTest::newRow("Hangul jungseong filler") << utf8(u"a\u1160\uFFA0b") << false << "a<U+1160><U+FFA0>b";
    QTest::newRow("shorthand format controls") << QString::fromUcs4(U"a\U0001BCA0\U0001D173b").toUtf8() << false << "a<U+1BCA0><U+1D173>b";
    QTest::newRow("unassigned ignorable") << utf8(u"a\uFFF0\u2065b") << false << "a<U+FFF0><U+2065>b";
    QTest::newRow("private use") << QString::fromUcs4(U"a\uE000\U000F0000\U0010FFFDb").toUtf8() << false << "a<U+E000><U+F0000><U+10FFFD>b";
    // The selector is replaced by a mark, while the accent after it is kept as a combining mark.
    QTest::newRow("marks after an ignorable") << utf8(u"e\uFE0F\u0301") << false << u"e<U+FE0F>\u0301"_s;

    // Each invalid byte as a mark of its own.
    QTest::newRow("invalid UTF-8") << QByteArray("a\xff" "b") << false << "a<0xFF>b";
    // E5 AF lacks its third byte. Both bytes are shown, not one mark for the broken sequence.
    QTest::newRow("cut short UTF-8") << QByteArray("a\xe5\xaf") << false << "a<0xE5><0xAF>";
    // These bytes would encode the surrogate U+D800, which UTF-8 does not allow, so all three are
    // invalid.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << false << "<0xED><0xA0><0x80>";
    // E5 announces two more bytes, but the LF is not one of them and must still break the line.
    QTest::newRow("invalid byte keeps the line break") << QByteArray("\xe5\n") << false << "<0xE5>\n";
    // U+FFFD sent as valid UTF-8 stays itself. Undecodable bytes get marks with their value, so
    // the two cannot be confused.
    QTest::newRow("replacement character as sent") << utf8(u"\uFFFD") << false << u"\uFFFD"_s;

    // Combining marks: a few per character, the rest counted.
    QTest::newRow("accent") << utf8(u"e\u0301") << false << u"e\u0301"_s;
    // The longest run that is shown without a counting mark.
    const QString most = repeated(u'\u0301', MostMarksShown);
    QTest::newRow("most marks") << (u"e"_s + most).toUtf8() << false << u"e"_s + most;
    QTest::newRow("one mark more") << (u"e"_s + most + u"\u0301"_s).toUtf8() << false << u"e"_s + most + u"<+1 mark>"_s;
    // The count is what exceeds the limit, not the length of the run.
    QTest::newRow("a flood of marks") << (u"e"_s + repeated(u'\u0301', 3000)).toUtf8() << false << QString(u"e"_s + most + u"<+%1 marks>"_s).arg(3000 - MostMarksShown);
    // Each base character has a count of its own. The fixed "+2" for 10 marks, like the "+1" for 9
    // in the next row, holds for a MostMarksShown of 8; changing the constant means changing these
    // rows.
    QTest::newRow("counted per character") << (u"a"_s + repeated(u'\u0300', 10) + u"b"_s + repeated(u'\u0300', 10)).toUtf8() << false << u"a"_s + repeated(u'\u0300', MostMarksShown) + u"<+2 marks>b"_s + repeated(u'\u0300', MostMarksShown) + u"<+2 marks>"_s;
    // Nine marks before the break give one too many; after it the count starts again, and both
    // marks are shown.
    QTest::newRow("a line break ends the run") << (u"a"_s + repeated(u'\u0300', 9) + u"\n"_s + repeated(u'\u0300', 2)).toUtf8() << false << u"a"_s + repeated(u'\u0300', MostMarksShown) + u"<+1 mark>\n"_s + repeated(u'\u0300', 2);

    // The hex form shows every byte.
    QTest::newRow("hex") << QByteArray("AB") << true << "41 42 ";
    // Each byte gives two digits and a space, also after the last one.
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

void TestPayloadText::logTextInEncoding_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("shown");

    // Nine bytes: two double-byte characters, "=25" in ASCII and the degree sign as one more pair.
    const QByteArray gbk("\xCE\xC2\xB6\xC8=25\xA1\xE6");
    // clang-format off
    QTest::newRow("GB18030") << QByteArray("\xCE\xC2\xB6\xC8") << "GB18030" << u"温度"_s;
    QTest::newRow("GBK") << gbk << "GBK" << u"温度=25℃"_s;
    // CE is no complete sequence, as C2 is a leading byte itself. C2 B6 happens to be valid and
    // gives U+00B6; C8 is followed by "=", and A1 and E6 stand alone, so these become marks.
    QTest::newRow("GBK bytes read as UTF-8") << gbk << "UTF-8" << u"<0xCE>\u00B6<0xC8>=25<0xA1><0xE6>"_s;
    // A valid four-byte code for U+0080. It decodes, so it is marked as a character by its code
    // and not byte by byte.
    QTest::newRow("GB18030 four-byte") << QByteArray("\x81\x30\x81\x30") << "GB18030" << "<U+0080>";
    QTest::newRow("GB18030 invalid") << QByteArray("a\x80\xFF") << "GB18030" << "a<0x80><0xFF>";
    // 30 cannot follow 81 in GBK, so only the leading byte is marked and the 30 is read anew as
    // "0".
    QTest::newRow("GBK bad trail byte") << QByteArray("\x81\x30") << "GBK" << "<0x81>0";
    // The same rule for a line feed: an incomplete character must not take the line break with it.
    QTest::newRow("GB18030 bad trail keeps the LF") << QByteArray("\xA1\nx") << "GB18030" << "<0xA1>\nx";
    QTest::newRow("Big5") << QByteArray("\xA4\xA4\xA4\xE5") << "Big5" << u"中文"_s;
    QTest::newRow("Shift_JIS") << QByteArray("\x82\xA0\x5C") << "Shift_JIS" << u"あ\\"_s;
    QTest::newRow("windows-31j") << QByteArray("\x87\x40") << "windows-31j" << u"①"_s;
    QTest::newRow("Latin-1") << QByteArray("caf\xE9 \xFF") << "ISO-8859-1" << u"café ÿ"_s;
    // In Latin-1 every byte is a character; 85 is a C1 control and so is marked by its code.
    QTest::newRow("Latin-1 C1 control") << QByteArray("\x85") << "ISO-8859-1" << "<U+0085>";
    // CR LF is recognised in the decoded text, here from the four bytes 0D 00 0A 00.
    QTest::newRow("UTF-16LE") << QByteArray("A\0\x29\x6E\r\0\n\0B\0", 10) << "UTF-16LE" << u"A温\nB"_s;
    QTest::newRow("UTF-16BE") << QByteArray("\0A\0\r\0z", 6) << "UTF-16BE" << "A\nz";
    // The counterpart: the bytes 0D 0A form the one character U+0D0A here, so looking for line
    // breaks in the raw bytes would be wrong.
    QTest::newRow("UTF-16BE 0D 0A is one character") << QByteArray("\x0D\x0A") << "UTF-16BE" << u"\u0D0A"_s;
    // The unit D800 has no partner, as 0041 follows. Both of its bytes are marked in the order
    // they arrived.
    QTest::newRow("UTF-16LE lone surrogate") << QByteArray("\0\xD8" "A\0", 4) << "UTF-16LE" << "<0x00><0xD8>A";
    QTest::newRow("UTF-16LE odd byte") << QByteArray("A\0B", 3) << "UTF-16LE" << "A<0x42>";
    QTest::newRow("UTF-16LE control") << QByteArray("\x1B\0", 2) << "UTF-16LE" << "<ESC>";
    // A payload cannot make a line the log did not get from a line break.
    QTest::newRow("forged line in UTF-16LE") << QByteArray("x\0\n1\0", 5) << "UTF-16LE" << u"x\u310A<0x00>"_s;
    // This line break is a real one and is kept, even directly after an invalid byte.
    QTest::newRow("forged line after an invalid byte") << QByteArray("x\xFF\n12:34:56.789012 forged") << "GB18030" << "x<0xFF>\n12:34:56.789012 forged";
    // Text that looks like a mark comes out the same as a mark. What tells them apart is the list
    // of spans logText() can fill, tested below.
    QTest::newRow("mark-like text stays text") << QByteArray("<0xFF>") << "UTF-8" << "<0xFF>";
    // Bytes that only switch the state show as marks, a signature as the
    // byte-order mark it is.
    QTest::newRow("ISO-2022-JP escape alone") << QByteArray("\x1B$B") << "ISO-2022-JP" << "<0x1B><0x24><0x42>";
    // The escapes switch to the two-byte set and back and give no character. Their bytes are
    // marked one by one, so that nothing received is missing from the log; "0!" between them is
    // one character.
    QTest::newRow("ISO-2022-JP") << QByteArray("a\x1B$B0!\x1B(Bb") << "ISO-2022-JP" << u"a<0x1B><0x24><0x42>亜<0x1B><0x28><0x42>b"_s;
    QTest::newRow("ISO-2022-JP escape cut short") << QByteArray("\x1B$") << "ISO-2022-JP" << "<0x1B><0x24>";
    // The literal is split after \x0E because the following 0 would be read as part of the escape;
    // likewise before the A.
    QTest::newRow("ISO-2022-KR shifts") << QByteArray("\x1B$)C\x0E" "0!\x0F" "A") << "ISO-2022-KR" << u"<0x1B><0x24><0x29><0x43><0x0E>가<0x0F>A"_s;
    // The second escape changes nothing, since that set is already chosen, but it is shown all the
    // same.
    QTest::newRow("compound text") << QByteArray("\x1B-A\x1B-AA") << "x11-compound-text" << "<0x1B><0x2D><0x41><0x1B><0x2D><0x41>A";
    QTest::newRow("EBCDIC shifts") << QByteArray("\x0E\x45\x41\x0F\xC1") << "ibm-930" << u"<0x0E>一<0x0F>A"_s;
    QTest::newRow("HZ") << QByteArray("~{0!~}A") << "HZ" << u"<0x7E><0x7B>啊<0x7E><0x7D>A"_s;
    // In HZ a tilde begins an escape; with nothing after it, it is an incomplete sequence and is
    // marked.
    QTest::newRow("HZ tilde at the end") << QByteArray("A~") << "HZ" << "A<0x7E>";
    QTest::newRow("UTF-7 shift cut short") << QByteArray("x+A") << "UTF-7" << "x<0x2B><0x41>";
    // The signature chooses the byte order and is still shown. The next row has the same text in
    // the other order and the same result.
    QTest::newRow("UTF-16 big-endian signature") << QByteArray("\xFE\xFF\0A", 4) << "UTF-16" << "<U+FEFF>A";
    QTest::newRow("UTF-16 little-endian signature") << QByteArray("\xFF\xFE" "A\0", 4) << "UTF-16" << "<U+FEFF>A";
    QTest::newRow("UTF-16 signature alone") << QByteArray("\xFF\xFE") << "UTF-16" << "<U+FEFF>";
    QTest::newRow("UTF-32 signature") << QByteArray("\0\0\xFE\xFF\0\0\0A", 8) << "UTF-32" << "<U+FEFF>A";
    QTest::newRow("UTF-32 cut short") << QByteArray("\0\0\xFE", 3) << "UTF-32" << "<0x00><0x00><0xFE>";
    // With the byte order fixed by the encoding, FE FF is an ordinary character at the start; the
    // shown text is as for UTF-16.
    QTest::newRow("UTF-16BE keeps its byte-order mark") << QByteArray("\xFE\xFF\0A", 4) << "UTF-16BE" << "<U+FEFF>A";
    // clang-format on
}

void TestPayloadText::logTextInEncoding()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, encoding);
    QFETCH(QString, shown);
    QCOMPARE(logText(payload, PayloadForm::Text, encodingNamed(encoding)), shown);
    // The hex form is the same in every encoding.
    QCOMPARE(logText(payload, PayloadForm::Hex, encodingNamed(encoding)),
             logText(payload, PayloadForm::Hex));
}

void TestPayloadText::markSpansCoverEachMark_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("lineBreaks");
    QTest::addColumn<int>("count");

    // The enum values travel as int, so that the column needs no meta-type of its own; the test
    // casts them back.
    const auto breaks = int(LineBreaks::Break);
    const auto marked = int(LineBreaks::Mark);
    const QList<QByteArray> every = payloadsWithEveryMark();
    // clang-format off
    QTest::newRow("controls") << every[0] << "UTF-8" << breaks << 31;
    // One mark for each of the 16 characters in that payload.
    QTest::newRow("codes") << every[1] << "UTF-8" << breaks << 16;
    QTest::newRow("beyond the BMP") << every[2] << "UTF-8" << breaks << 2;
    // One counting mark after "e" and one after "o"; the combining marks that are shown do not
    // count as marks here.
    QTest::newRow("counted marks") << every[3] << "UTF-8" << breaks << 2;
    QTest::newRow("invalid bytes") << every[4] << "UTF-8" << breaks << 3;
    // All 33 bytes are marked. With LineBreaks::Break it is 31, as LF and CR break the line
    // instead.
    QTest::newRow("controls on one line") << every[0] << "UTF-8" << marked << 33;
    QTest::newRow("plain text") << QByteArray("plain <b> text") << "UTF-8" << breaks << 0;
    // The five are 80, 01, CR, LF and FF: when line breaks are marked, CR LF gives two marks. The
    // "<" and ">" around the 01 are text of the payload.
    QTest::newRow("mixed GB18030") << QByteArray("\xCE\xC2\x80<\x01>\xB6\xC8\r\n\xFF") << "GB18030" << marked << 5;
    // 00 and D8 of the lone surrogate, the LF, U+202E from 2E 20, and the odd byte 00 at the end.
    QTest::newRow("mixed UTF-16LE") << QByteArray("\0\xD8\x0A\0\x2E\x20\x00", 7) << "UTF-16LE" << marked << 5;
    // clang-format on
}

// Each span covers exactly one mark; between the spans is only what the
// payload holds.
void TestPayloadText::markSpansCoverEachMark()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, encoding);
    QFETCH(int, lineBreaks);
    QFETCH(int, count);
    // Starts with a bogus entry, so that a logText() which appends to the list instead of
    // replacing it gets a wrong count.
    MarkSpans marks = {{99, 99}};
    const QString shown = logText(payload, PayloadForm::Text, encodingNamed(encoding),
                                  LineBreaks(lineBreaks), &marks);
    QCOMPARE(marks.size(), count);
    qsizetype end = 0;
    QString between;
    for (const MarkSpan &mark : std::as_const(marks)) {
        // The spans come in ascending order and do not overlap; end is where the previous one
        // stopped.
        QVERIFY(mark.start >= end);
        const QString text = shown.sliced(mark.start, mark.length);
        QVERIFY2(OneMark.match(text).hasMatch(), qPrintable(text));
        between += shown.sliced(end, mark.start - end);
        end = mark.start + mark.length;
    }
    between += shown.sliced(end);
    // A "<" outside the spans is a mark that was not reported, unless the payload holds that
    // character itself.
    QVERIFY2(!between.contains(u'<') || payload.contains('<'), qPrintable(between));
    // Three characters per byte in the hex form. It has no marks, and the call has to empty the
    // list left over from the text form.
    QVERIFY(logText(payload, PayloadForm::Hex, &marks).size() == 3 * payload.size());
    QVERIFY(marks.isEmpty());
}

void TestPayloadText::sendPayloadInEncoding_data()
{
    QTest::addColumn<QString>("sendBoxText");
    QTest::addColumn<bool>("asHex");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("payload");

    // clang-format off
    QTest::newRow("GB18030") << u"温度"_s << false << "GB18030" << QByteArray("\xCE\xC2\xB6\xC8");
    QTest::newRow("GBK") << u"温度=25℃"_s << false << "GBK" << QByteArray("\xCE\xC2\xB6\xC8=25\xA1\xE6");
    QTest::newRow("Big5") << u"中文"_s << false << "Big5" << QByteArray("\xA4\xA4\xA4\xE5");
    QTest::newRow("Shift_JIS") << u"あ"_s << false << "Shift_JIS" << QByteArray("\x82\xA0");
    QTest::newRow("Latin-1") << u"café"_s << false << "ISO-8859-1" << QByteArray("caf\xE9");
    // The line break becomes CR LF before encoding, so each of the two takes two bytes.
    QTest::newRow("UTF-16LE line break") << u"a\nb"_s << false << "UTF-16LE" << QByteArray("a\0\r\0\n\0b\0", 8);
    QTest::newRow("UTF-16BE") << u"温"_s << false << "UTF-16BE" << QByteArray("\x6E\x29");
    QTest::newRow("UTF-8 as before") << u"对方 é"_s << false << "UTF-8" << QString("对方 é").toUtf8();
    // Hex digits are read as characters and give the bytes directly; the chosen encoding does not
    // widen them to four.
    QTest::newRow("hex reads characters") << u"41 42"_s << true << "UTF-16LE" << QByteArray("AB");
    QTest::newRow("hex in GB18030") << u"CE C2"_s << true << "GB18030" << QByteArray("\xCE\xC2");
    // clang-format on
}

void TestPayloadText::sendPayloadInEncoding()
{
    QFETCH(QString, sendBoxText);
    QFETCH(bool, asHex);
    QFETCH(QString, encoding);
    QFETCH(QByteArray, payload);
    const PayloadForm form = asHex ? PayloadForm::Hex : PayloadForm::Text;
    QCOMPARE(sendPayload(sendBoxText, form, encodingNamed(encoding)), payload);
}

void TestPayloadText::unencodableCharactersAreRefused_data()
{
    // A span is a start and a length in UTF-16 units of the send box text, not of the payload.
    QTest::addColumn<QString>("sendBoxText");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QList<TextSpan>>("spans");

    // clang-format off
    QTest::newRow("CJK in Latin-1") << u"a中b"_s << "ISO-8859-1" << QList<TextSpan>{{1, 1}};
    // Each line break counts as one position although it would be sent as two characters, so the
    // span starts at 3 and not at 5.
    QTest::newRow("after line breaks") << u"a\n\n中"_s << "ISO-8859-1" << QList<TextSpan>{{3, 1}};
    // A surrogate pair is refused as a whole, with a length of 2.
    QTest::newRow("emoji in GBK") << QString::fromUcs4(U"x\U0001F600") << "GBK" << QList<TextSpan>{{1, 2}};
    QTest::newRow("yen sign in Shift_JIS") << u"\u00A5"_s << "Shift_JIS" << QList<TextSpan>{{0, 1}};
    // UTF-8 can hold every character, but half a surrogate pair is none. It is refused rather than
    // sent as a replacement character.
    QTest::newRow("lone surrogate in UTF-8") << u"ok\xD800!"_s << "UTF-8" << QList<TextSpan>{{2, 1}};
    QTest::newRow("lone surrogate at the end") << u"ok\xDC00"_s << "GB18030" << QList<TextSpan>{{2, 1}};
    // The low half comes first and "a" stands between, so the two do not form a pair and each has
    // its own span. The literal is split because "a" would extend the escape.
    QTest::newRow("lone surrogates in UTF-16") << u"\xDC00" u"a\xD800"_s << "UTF-16LE" << QList<TextSpan>{{0, 1}, {2, 1}};
    QTest::newRow("several") << u"中a\n文"_s << "ISO-8859-1" << QList<TextSpan>{{0, 1}, {3, 1}};
    // clang-format on
}

void TestPayloadText::unencodableCharactersAreRefused()
{
    QFETCH(QString, sendBoxText);
    QFETCH(QString, encoding);
    QFETCH(QList<TextSpan>, spans);
    try {
        sendPayload(sendBoxText, PayloadForm::Text, encodingNamed(encoding));
        // Reached only if nothing was thrown, which means the text was accepted.
        QFAIL("sent");
    } catch (const UnencodableText &refused) {
        QCOMPARE(refused.spans(), spans);
        // The message has to name the encoding as the caller gave it.
        QVERIFY(QString::fromUtf8(refused.what()).endsWith(u" cannot be sent in "_s + encoding));
    }
}

void TestPayloadText::unknownEncodingNames()
{
    // A name that is offered but not known here would give the user a choice that cannot be used.
    for (const QString &name : EncodingChoice::offered())
        QVERIFY2(TextEncoding::named(name), qPrintable(name));
    // Other names for an encoding are accepted too.
    QVERIFY(TextEncoding::named(u"cp936"_s));
    // Refused are the empty name, an unknown one, one with a converter option after a comma, and
    // one that is not ASCII.
    for (const QString &name : {u""_s, u"no-such-encoding"_s, u"UTF-8,version=1"_s, u"温度"_s})
        QVERIFY2(!TextEncoding::named(name), qPrintable(name));
}

// Each character of the marks has a glyph of its own in the log's font or
// one of its fallbacks: none draws as the empty box of a missing glyph.
void TestPayloadText::everyMarkDrawsInTheLogFont()
{
    const MainWindow window;
    // The font is taken from the log of a real window, so a change of the log's font is tested
    // along.
    const QFont font = WindowControls(window).receiveLog->font();

    QSet<char32_t> shown;
    // Collects each character once over all payloads, as whole code points, so that surrogate
    // pairs are not laid out in halves.
    for (const QByteArray &payload : payloadsWithEveryMark())
        for (const char32_t c : logText(payload, PayloadForm::Text).toUcs4())
            shown.insert(c);
    shown.remove(U'\n');
    // The shapes of the marks: "<NUL>", "<U+...>", "<+N marks>", "<0xFF>",
    // all in letters as tall as a digit; no control pictures, which draw
    // only a few pixels tall.
    QVERIFY(shown.contains(U'<') && shown.contains(U'+') && shown.contains(U'F'));
    QVERIFY(shown.contains(U'N') && shown.contains(U'k') && shown.contains(U'x'));
    // The Unicode block of control pictures, U+2400 to U+243F.
    for (char32_t c = 0x2400; c < 0x2440; ++c)
        QVERIFY(!shown.contains(c));
    // Invalid bytes must have become marks with their value, so no replacement character may
    // remain from decoding.
    QVERIFY(!shown.contains(0xFFFD));

    for (const char32_t c : std::as_const(shown)) {
        if (QChar::isMark(c))
            continue; // Kept as received, not a mark of ours.
        // Each character is laid out alone in the log's font. The glyph runs then tell which font
        // really draws it, fallbacks included; they exist only once a line has been laid out.
        QTextLayout layout(QString::fromUcs4(&c, 1), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // No run at all would mean that the character draws nothing, and the loop below would pass
        // without a check.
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
