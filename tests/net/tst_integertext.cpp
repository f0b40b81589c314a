// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/integertext.h"

#include <QByteArray>
#include <QTest>

#include <optional>
#include <string_view>

// Feeds a table of byte strings to net::integerFromText and checks which are accepted and what
// 32-bit value they give. Qt runs the test function once per row of the function with the _data
// suffix, and the columns are fetched by name. The rows cover decimal and hex forms, the limits of
// the range and malformed text.
class TestIntegerText : public QObject
{
    Q_OBJECT

private slots:
    void integerFromText_data();
    void integerFromText();
};

void TestIntegerText::integerFromText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    // In rows that are not valid the value is a filler 0, which is not compared.
    QTest::addColumn<int>("value");

    // Decimal, and its limits.
    // clang-format off
    QTest::newRow("zero") << QByteArray("0") << true << 0;
    QTest::newRow("decimal") << QByteArray("8000") << true << 8000;
    QTest::newRow("leading spaces") << QByteArray("   8000") << true << 8000;
    QTest::newRow("leading zeros stay decimal") << QByteArray("010") << true << 10;
    // Range has to be judged by value, not by the number of digits: leading zeros add nothing.
    QTest::newRow("many leading zeros") << QByteArray("000000000000002147483647") << true << 2147483647;
    QTest::newRow("plus sign") << QByteArray("+5") << true << 5;
    QTest::newRow("minus sign") << QByteArray("-5") << true << -5;
    QTest::newRow("spaces then sign") << QByteArray("  -5") << true << -5;
    QTest::newRow("minus zero") << QByteArray("-0") << true << 0;
    QTest::newRow("largest") << QByteArray("2147483647") << true << 2147483647;
    QTest::newRow("one past largest") << QByteArray("2147483648") << false << 0;
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not be an int expression.
    QTest::newRow("smallest") << QByteArray("-2147483648") << true << int(-2147483647 - 1);
    QTest::newRow("one past smallest") << QByteArray("-2147483649") << false << 0;
    QTest::newRow("far beyond range") << QByteArray("99999999999999999999") << false << 0;

    // Hex, each prefix, and its limits.
    QTest::newRow("dollar") << QByteArray("$1F") << true << 0x1F;
    QTest::newRow("x") << QByteArray("x1f") << true << 0x1F;
    QTest::newRow("X") << QByteArray("X1F") << true << 0x1F;
    QTest::newRow("0x") << QByteArray("0x1F") << true << 0x1F;
    QTest::newRow("0X") << QByteArray("0Xa") << true << 10;
    QTest::newRow("hex mixed case") << QByteArray("$aBcD") << true << 0xABCD;
    QTest::newRow("hex after spaces and sign") << QByteArray("  +$10") << true << 16;
    QTest::newRow("hex largest positive") << QByteArray("$7FFFFFFF") << true << 2147483647;
    // Hex digits give a 32-bit pattern, not a magnitude: 0x80000000 reads as -2147483648, whereas
    // the same number in decimal is out of range.
    QTest::newRow("hex top bit is the sign") << QByteArray("$80000000") << true << int(-2147483647 - 1);
    QTest::newRow("hex all ones") << QByteArray("$FFFFFFFF") << true << -1;
    QTest::newRow("minus hex") << QByteArray("-$1") << true << -1;
    // The minus applies after the pattern is read: 0xFFFFFFFF is -1, and negating it gives 1.
    QTest::newRow("minus hex all ones") << QByteArray("-$FFFFFFFF") << true << 1;
    // -2147483648 has no positive counterpart in 32 bits, so its negation is expected to wrap back
    // to itself.
    QTest::newRow("minus hex top bit") << QByteArray("-0x80000000") << true << int(-2147483647 - 1);
    QTest::newRow("hex nine digits") << QByteArray("$100000000") << false << 0;
    QTest::newRow("hex leading zeros do not count") << QByteArray("$000000001") << true << 1;
    // Eight digits is the limit for significant hex digits; the ten zeros before them are free.
    QTest::newRow("hex many leading zeros") << QByteArray("0x0000000000FFFFFFFF") << true << -1;

    // Failures.
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("spaces only") << QByteArray("   ") << false << 0;
    QTest::newRow("sign alone") << QByteArray("-") << false << 0;
    QTest::newRow("dollar alone") << QByteArray("$") << false << 0;
    QTest::newRow("x alone") << QByteArray("x") << false << 0;
    QTest::newRow("0x alone") << QByteArray("0x") << false << 0;
    QTest::newRow("sign and prefix alone") << QByteArray("-$") << false << 0;
    QTest::newRow("trailing space") << QByteArray("80 ") << false << 0;
    QTest::newRow("space inside digits") << QByteArray("8 0") << false << 0;
    QTest::newRow("space after sign") << QByteArray("- 5") << false << 0;
    QTest::newRow("space after prefix") << QByteArray("$ 5") << false << 0;
    QTest::newRow("trailing space after hex") << QByteArray("$FF ") << false << 0;
    // Spaces may lead, but other white space such as a tab may not.
    QTest::newRow("leading tab") << QByteArray("\t5") << false << 0;
    QTest::newRow("letter") << QByteArray("12a") << false << 0;
    QTest::newRow("hex digit without prefix") << QByteArray("FF") << false << 0;
    QTest::newRow("letter after hex") << QByteArray("$FG") << false << 0;
    QTest::newRow("two signs") << QByteArray("--5") << false << 0;
    QTest::newRow("plus then minus") << QByteArray("+-5") << false << 0;
    QTest::newRow("sign after prefix") << QByteArray("$-5") << false << 0;
    QTest::newRow("sign after digits") << QByteArray("5-") << false << 0;
    QTest::newRow("two prefixes") << QByteArray("0x$5") << false << 0;
    // The prefix takes a single zero, so this is the number 00 followed by a stray letter.
    QTest::newRow("zero zero x") << QByteArray("00x5") << false << 0;
    QTest::newRow("prefix h suffix") << QByteArray("5h") << false << 0;
    QTest::newRow("decimal point") << QByteArray("1.0") << false << 0;
    // The explicit length keeps the NUL in the array. Without it the text would end at the NUL and
    // read as a valid 5.
    QTest::newRow("NUL after digits") << QByteArray("5\0", 2) << false << 0;
    // Such a byte is a negative char where char is signed, so it must not be mistaken for a digit.
    QTest::newRow("byte from 0x80 up") << QByteArray("5\xB5") << false << 0;
    // clang-format on
}

void TestIntegerText::integerFromText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(int, value);

    // The view is built from pointer and size, so an embedded NUL reaches the parser instead of
    // ending the text.
    const std::optional<std::int32_t> result = net::integerFromText(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    QCOMPARE(result.has_value(), valid);
    // An empty optional must not be dereferenced, so the value is compared for valid rows alone.
    if (valid)
        QCOMPARE(*result, value);
}

QTEST_APPLESS_MAIN(TestIntegerText)
#include "tst_integertext.moc"
