// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/datagramline.h"
#include "app/senddata.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The text rules of a run without a window: a payload never splits its
// line, and what is sent is read exactly.
class TestDatagramLine : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each slot with the _data slot of the same name: that one fills the table
    // first, then the slot runs once for each row, fetching columns by name.
    void oneLine_data();
    void oneLine();
    void oneLineInAnEncoding_data();
    void oneLineInAnEncoding();
    void hexText_data();
    void hexText();
    void readsAtMostOneDatagram();
};

void TestDatagramLine::oneLine_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("plain") << QByteArray("hello") << false << QStringLiteral("hello");
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << false << QStringLiteral("a<CR><LF>b");
    QTest::newRow("lone CR and LF") << QByteArray("\ra\n") << false << QStringLiteral("<CR>a<LF>");
    // Each break byte gets a name of its own, so a run of three gives three names and none is
    // merged.
    QTest::newRow("only breaks") << QByteArray("\n\n\r") << false << QStringLiteral("<LF><LF><CR>");
    QTest::newRow("other controls as the log has them") << QByteArray("\t\x1b\x7f", 3) << false << QStringLiteral("<TAB><ESC><DEL>");
    // The length is given because the constructor would otherwise stop at the NUL and leave only
    // "a".
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << false << QStringLiteral("a<NUL>b");
    QTest::newRow("UTF-8 around a break") << QByteArray("你\n好") << false << QStringLiteral("你<LF>好");
    // FF can't occur in UTF-8. It is shown by its value and takes nothing with it, so the 0A after
    // it still gets its name.
    QTest::newRow("invalid byte before a break") << QByteArray("\xff\nx") << false << QStringLiteral("<0xFF><LF>x");
    // The literal is split before b because b is a hex digit and would be read as part of the \xa8
    // escape.
    QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8" "b") << false << QStringLiteral("a<U+2028>b");
    QTest::newRow("hex, no trailing space") << QByteArray("\r\n\0", 3) << true << QStringLiteral("0D 0A 00");
    // clang-format on
}

void TestDatagramLine::oneLine()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, hex);
    QFETCH(QString, shown);
    const QString line = oneLineText(payload, hex ? PayloadForm::Hex : PayloadForm::Text);
    QCOMPARE(line, shown);
    // Holds for whatever the table expects, so a new row with a raw break in its expected text
    // fails as well.
    QVERIFY(!line.contains(u'\n') && !line.contains(u'\r'));
}

// In UTF-16 the bytes 0A and 0D are halves of characters, not line breaks.
void TestDatagramLine::oneLineInAnEncoding_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("GB18030") << QByteArray("\xCE\xC2\xB6\xC8\r\n") << "GB18030" << u"温度<CR><LF>"_s;
    // Six bytes make three units, 0041, 000D and 000A, so the breaks are found after decoding.
    QTest::newRow("UTF-16LE breaks") << QByteArray("A\0\r\0\n\0", 6) << "UTF-16LE" << "A<CR><LF>";
    // High byte first, the two bytes form the single unit 0D0A. Replacing break bytes before
    // decoding would give <CR><LF> here.
    QTest::newRow("UTF-16BE 0D 0A is one character") << QByteArray("\x0D\x0A") << "UTF-16BE" << u"\u0D0A"_s;
    // 41 00 decodes to A. The 0A left over has no second half, so it is shown as a byte value and
    // not as <LF>.
    QTest::newRow("UTF-16LE odd byte") << QByteArray("A\0\n", 3) << "UTF-16LE" << "A<0x0A>";
    // clang-format on
}

void TestDatagramLine::oneLineInAnEncoding()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, encoding);
    QFETCH(QString, shown);
    const QString line =
        oneLineText(payload, PayloadForm::Text, TextEncoding::named(encoding).value());
    QCOMPARE(line, shown);
    QVERIFY(!line.contains(u'\n') && !line.contains(u'\r'));
}

void TestDatagramLine::hexText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QByteArray>("bytes");

    // clang-format off
    QTest::newRow("pairs") << QByteArray("41 42") << true << QByteArray("AB");
    QTest::newRow("any white space") << QByteArray("\t41\n4243\r\n") << true << QByteArray("ABC");
    QTest::newRow("lower case") << QByteArray("0a0d") << true << QByteArray("\n\r");
    // White space alone is valid input of zero bytes: the result holds an empty array, which
    // differs from the missing result of the rejected rows.
    QTest::newRow("nothing") << QByteArray("  \n") << true << QByteArray();
    QTest::newRow("odd digits") << QByteArray("414") << false << QByteArray();
    // Two digits in all, yet refused: white space may stand between pairs but not inside one.
    QTest::newRow("split pair") << QByteArray("4 1") << false << QByteArray();
    QTest::newRow("not hex") << QByteArray("4G") << false << QByteArray();
    QTest::newRow("prefix") << QByteArray("0x41") << false << QByteArray();
    // clang-format on
}

void TestDatagramLine::hexText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, read);
    QFETCH(QByteArray, bytes);
    const std::optional<QByteArray> got = hexBytes(text);
    // QCOMPARE leaves the function on a mismatch, so the dereference below is reached only when
    // there is a value. In rejected rows the bytes column is just a filler.
    QCOMPARE(got.has_value(), read);
    if (read)
        QCOMPARE(*got, bytes);
}

void TestDatagramLine::readsAtMostOneDatagram()
{
    const QString name = QStringLiteral("--data -");
    const QByteArray largest(LargestPayload, 'x');
    QCOMPARE(sendDataOf(largest, false, name).payload, largest);
    // One byte over the limit, 65508, is refused whole with a message that starts with the given
    // name, not cut to fit.
    const SendData refused = sendDataOf(QByteArray(LargestPayload + 1, 'x'), false, name);
    QCOMPARE(refused.problem,
             QStringLiteral("tamseludp: --data -: more than one datagram (65507 bytes)"));
    // Reading one byte past the limit is enough to tell a full datagram from input that is too
    // long, without reading the rest.
    QCOMPARE(mostSendDataRead(false), LargestPayload + 1);
}

// No application object is made, as these tests only call functions and need no event loop.
QTEST_APPLESS_MAIN(TestDatagramLine)
#include "tst_datagramline.moc"
