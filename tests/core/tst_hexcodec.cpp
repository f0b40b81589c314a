// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/hexcodec.h"

#include <algorithm>

#include <QRandomGenerator>
#include <QString>
#include <QTest>

// Tests three conversions between bytes and hex text, which differ in how they meet bad input.
// HexToStr drops spaces, pairs the remaining characters from the start and stops at the first pair
// it cannot read, keeping the bytes before it. StrToHex writes two upper-case digits and a space
// per byte, while wholeHexPairs gives either the bytes of the whole text or no value at all. Each
// test slot runs once per row of its _data partner, and the round trip ties the first two
// conversions together.
class TestHexCodec : public QObject
{
    Q_OBJECT

private slots:
    void hexToStr_data();
    void hexToStr();
    void strToHex_data();
    void strToHex();
    void roundTrip_data();
    void roundTrip();
    void wholeHexPairs_data();
    void wholeHexPairs();
};

namespace {

// A byte string from a literal, NUL bytes and all.
template <std::size_t N>
QByteArray bytes(const char (&literal)[N])
{
    // N counts the literal's closing NUL, which is left off, while a NUL inside stays: a literal
    // of a, NUL and b has N = 4 and gives three bytes. A length found by scanning would stop at
    // the first NUL.
    return QByteArray(literal, N - 1);
}

// The hex text of a byte string, written out independently of StrToHex.
QByteArray expectedHex(const QByteArray &data)
{
    QByteArray text;
    // Without the cast a byte from 80 up would be negative where char is signed, and FF would
    // print as FFFFFFFF.
    for (const char c : data)
        text += QString::asprintf("%02X ", static_cast<unsigned char>(c)).toLatin1();
    return text;
}

} // namespace

void TestHexCodec::hexToStr_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    // clang-format off
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("spaces only") << bytes("     ") << QByteArray();
    QTest::newRow("pairs with spaces") << bytes("41 42 43") << bytes("ABC");
    QTest::newRow("pairs without spaces") << bytes("414243") << bytes("ABC");
    // Spaces go before the pairing: 4 14 243 is first 414243 and then 41 42 43.
    QTest::newRow("spaces inside pairs") << bytes("4 14 243") << bytes("ABC");
    QTest::newRow("space between the digits") << bytes("4 1") << bytes("A");
    QTest::newRow("leading and trailing spaces") << bytes("  41 42 43 ") << bytes("ABC");
    QTest::newRow("many spaces") << bytes("4    1     ") << bytes("A");
    // Three digits leave C without a partner; it counts as the high half with a zero below it, so
    // it gives C0 and not 0C.
    QTest::newRow("odd count, last digit is high half") << bytes("ABC") << bytes("\xAB\xC0");
    QTest::newRow("single digit") << bytes("7") << bytes("\x70");
    QTest::newRow("single digit among spaces") << bytes("  7 ") << bytes("\x70");
    // Dropping the spaces leaves 12345, so the pairs are 12, 34 and a lone 5, which becomes 50.
    QTest::newRow("pairs from the start, not the groups") << bytes("1 23 45") << bytes("\x12\x34\x50");
    QTest::newRow("mixed case") << bytes("aB ff") << bytes("\xAB\xFF");
    QTest::newRow("lower case") << bytes("ab") << bytes("\xAB");
    QTest::newRow("upper case") << bytes("AB") << bytes("\xAB");
    QTest::newRow("upper then lower") << bytes("Ab") << bytes("\xAB");
    QTest::newRow("every digit") << bytes("0123456789abcdefABCDEF") << bytes("\x01\x23\x45\x67\x89\xAB\xCD\xEF\xAB\xCD\xEF");
    QTest::newRow("pair 00 gives NUL") << bytes("00") << bytes("\0");
    QTest::newRow("NUL bytes kept") << bytes("00 41 00 00") << bytes("\0A\0\0");
    QTest::newRow("unreadable pair in the middle") << bytes("41 4G 43") << bytes("A");
    QTest::newRow("readable pair after an unreadable one") << bytes("41 ZZ 42 43") << bytes("A");
    QTest::newRow("unreadable first pair") << bytes("G1 42") << QByteArray();
    QTest::newRow("unreadable second half of first pair") << bytes("4G 42") << QByteArray();
    QTest::newRow("odd digit after unreadable pair") << bytes("41 4Z 5") << bytes("A");
    // The first pair is 0x, which cannot be read, so there are no bytes before the stop. The 0 is
    // not a lone digit, as that holds only at the end of the text.
    QTest::newRow("0x prefix") << bytes("0x41") << QByteArray();
    QTest::newRow("0X prefix after a byte") << bytes("41 0X42") << bytes("A");
    QTest::newRow("dollar prefix") << bytes("$41") << QByteArray();
    QTest::newRow("minus sign") << bytes("41 -1") << bytes("A");
    QTest::newRow("plus sign") << bytes("+41") << QByteArray();
    QTest::newRow("comma") << bytes("41,42") << bytes("A");
    QTest::newRow("tab") << bytes("41\t42") << bytes("A");
    QTest::newRow("CR LF") << bytes("01 02\r\n03") << bytes("\x01\x02");
    QTest::newRow("LF alone") << bytes("01\n02") << bytes("\x01");
    // The second 0 is paired with the CR and lost with it; it is not the last character, so it
    // does not become 00.
    QTest::newRow("digit then CR LF") << bytes("010\r\n2") << bytes("\x01");
    QTest::newRow("byte from 0x80 up") << bytes("41 \x80") << bytes("A");
    // Two adjacent literals, because a \x escape takes every hex digit that follows it and would
    // swallow the 41.
    QTest::newRow("byte 0xFF first") << bytes("\xFF" "41") << QByteArray();
    QTest::newRow("non-breaking space") << bytes("41\xA0" "42") << bytes("A");
    QTest::newRow("double-byte char") << bytes("41 \xB0\xA1 42") << bytes("A");
    // The second byte of the character is 41, the letter A and so a hex digit, but the pair 81 41
    // already fails on its first half.
    QTest::newRow("double-byte char, hex-like second byte") << bytes("41 \x81\x41 42") << bytes("A");
    QTest::newRow("double-byte char splits a pair") << bytes("4\x81\x41") << QByteArray();
    QTest::newRow("full-width space") << bytes("41\xA1\xA1" "42") << bytes("A");
    QTest::newRow("UTF-8 full-width space") << bytes("41\xE3\x80\x80" "42") << bytes("A");
    // clang-format on
}

void TestHexCodec::hexToStr()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(HexToStr(text), expected);
}

void TestHexCodec::strToHex_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");

    // clang-format off
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("letters ABC") << bytes("ABC") << bytes("41 42 43 ");
    QTest::newRow("leading zero kept, upper case") << bytes("\x00\x0A\xFF") << bytes("00 0A FF ");
    QTest::newRow("bytes from 0x80 up") << bytes("\xB0\xA1") << bytes("B0 A1 ");
    QTest::newRow("NUL alone") << bytes("\0") << bytes("00 ");
    QTest::newRow("NUL inside") << bytes("a\0b") << bytes("61 00 62 ");
    QTest::newRow("0x80") << bytes("\x80") << bytes("80 ");
    // clang-format on

    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    QTest::newRow("all 256 values") << all << expectedHex(all);
}

void TestHexCodec::strToHex()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);
    const QByteArray text = StrToHex(data);
    QCOMPARE(text, expected);
    // The space after the last byte counts too, so three bytes make nine characters.
    QCOMPARE(text.size(), 3 * data.size());
}

void TestHexCodec::roundTrip_data()
{
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("empty") << QByteArray();
    QByteArray ascending;
    for (int b = 0; b < 256; ++b)
        ascending += static_cast<char>(b);
    QByteArray descending = ascending;
    std::reverse(descending.begin(), descending.end());
    // clang-format off
    QTest::newRow("all values ascending") << ascending;
    QTest::newRow("all values descending") << descending;
    QTest::newRow("NUL bytes only") << QByteArray(1000, '\0');
    QTest::newRow("spaces only") << QByteArray(17, ' ');
    // clang-format on

    // Random strings of many lengths, odd and even, from a fixed seed.
    QRandomGenerator random(20240613);
    for (const int length : {1, 2, 3, 7, 64, 255, 1000, 4099}) {
        // The contents are undefined until the loop below has set each byte.
        QByteArray data(length, Qt::Uninitialized);
        for (char &c : data)
            c = static_cast<char>(random.bounded(256));
        QTest::addRow("random, %d bytes", length) << data;
    }
}

void TestHexCodec::roundTrip()
{
    QFETCH(QByteArray, data);
    // Holds in this direction only: the text "4 1" would come back as 41 and a space.
    QCOMPARE(HexToStr(StrToHex(data)), data);
}

void TestHexCodec::wholeHexPairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<HexSeparators>("separators");
    // Tells an empty result from a refusal: blank text is accepted and gives no bytes, while
    // refused text gives no value.
    QTest::addColumn<bool>("read");
    QTest::addColumn<QByteArray>("expected");

    using S = HexSeparators;
    // clang-format off
    QTest::newRow("empty") << QString() << S::Spaces << true << QByteArray();
    QTest::newRow("separators alone") << QStringLiteral(" \t\u3000") << S::WhiteSpace << true << QByteArray();
    QTest::newRow("runs of spaces") << QStringLiteral("  41   42  ") << S::Spaces << true << bytes("AB");
    QTest::newRow("every digit") << QStringLiteral("0123456789abcdefABCDEF") << S::Spaces << true << bytes("\x01\x23\x45\x67\x89\xAB\xCD\xEF\xAB\xCD\xEF");
    QTest::newRow("tab, spaces alone") << QStringLiteral("41\t42") << S::Spaces << false << QByteArray();
    QTest::newRow("tab, ASCII white space") << QStringLiteral("41\t42") << S::AsciiWhiteSpace << true << bytes("AB");
    QTest::newRow("vertical tab and form feed") << QStringLiteral("41\v42\f43") << S::AsciiWhiteSpace << true << bytes("ABC");
    QTest::newRow("no-break space, ASCII white space") << QStringLiteral("41\u00A042") << S::AsciiWhiteSpace << false << QByteArray();
    QTest::newRow("no-break space, white space") << QStringLiteral("41\u00A042") << S::WhiteSpace << true << bytes("AB");
    QTest::newRow("ideographic space") << QStringLiteral("41\u300042") << S::WhiteSpace << true << bytes("AB");
    // An allowed separator is still refused between the two digits of a pair, whereas HexToStr
    // drops a space there.
    QTest::newRow("ideographic space inside a pair") << QStringLiteral("4\u30001") << S::WhiteSpace << false << QByteArray();
    QTest::newRow("full-width digits") << QStringLiteral("\uFF14\uFF11") << S::WhiteSpace << false << QByteArray();
    QTest::newRow("character beyond U+FFFF") << QStringLiteral("41 \U0001F600") << S::WhiteSpace << false << QByteArray();
    // clang-format on
}

void TestHexCodec::wholeHexPairs()
{
    QFETCH(QString, text);
    QFETCH(HexSeparators, separators);
    QFETCH(bool, read);
    QFETCH(QByteArray, expected);
    // The leading :: is needed, since inside the class the plain name finds the slot, which takes
    // no arguments.
    const std::optional<QByteArray> got = ::wholeHexPairs(text, separators);
    QCOMPARE(got.has_value(), read);
    // QCOMPARE leaves the function on a mismatch, so once this is reached with read set, there is
    // a value to look at.
    if (read)
        QCOMPARE(*got, expected);
}

QTEST_APPLESS_MAIN(TestHexCodec)
#include "tst_hexcodec.moc"
