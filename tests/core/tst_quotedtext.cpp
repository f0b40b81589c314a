// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/destination.h"
#include "core/quotedtext.h"

#include <QTest>

// What the user typed, inside a one-line message.
class TestQuotedText : public QObject
{
    Q_OBJECT

private slots:
    void quoted_data();
    void quoted();
    void destination_data();
    void destination();
};

void TestQuotedText::quoted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    // clang-format off
    QTest::newRow("plain") << "/tmp/in.pcap" << R"("/tmp/in.pcap")";
    // Text that looks like QString::arg() placeholders comes out as it went in.
    QTest::newRow("placeholders stay") << "%1%2" << R"("%1%2")";
    QTest::newRow("line break") << "a\nfake: line" << R"("a\nfake: line")";
    QTest::newRow("return and tab") << "a\r\tb" << R"("a\r\tb")";
    // Escape and delete turn into visible text with two upper-case digits, so they cannot act on a
    // terminal.
    QTest::newRow("other controls") << QString::fromUtf8("\x1b[2J\x7f") << R"("\x1B[2J\x7F")";
    QTest::newRow("C1 control") << QString(QChar(0x85)) << R"("\x85")";
    // A code too large for two hex digits stands in braces, which mark where it ends if more
    // digits follow.
    QTest::newRow("line separator") << QString(QChar(0x2028)) << R"("\u{2028}")";
    // Both need a backslash, or the closing quote could not be told from one in the text.
    QTest::newRow("quote and backslash") << R"(a"b\c)" << R"("a\"b\\c")";
    QTest::newRow("Chinese") << "温度.json" << R"("温度.json")";
    QTest::newRow("empty") << "" << R"("")";
    // clang-format on
}
void TestQuotedText::quoted()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(quotedText(text), quoted);
}

void TestQuotedText::destination_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("IPv4") << "127.0.0.1" << 9 << "127.0.0.1:9";
    QTest::newRow("name") << "localhost" << 65535 << "localhost:65535";
    QTest::newRow("placeholders") << "%1%2" << 9 << "%1%2:9";
    // The brackets keep the colons of the address apart from the one before the port.
    QTest::newRow("IPv6") << "::1" << 9744 << "[::1]:9744";
    // The zone stays inside the brackets, and its %1 is left alone.
    QTest::newRow("IPv6 with zone") << "fe80::1%1" << 9950 << "[fe80::1%1]:9950";
    // The line break is escaped as in quotedText(), but no quotes go round the host.
    QTest::newRow("line break") << "a\nb" << 1 << R"(a\nb:1)";
    // clang-format on
}
void TestQuotedText::destination()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, text);
    QCOMPARE(destinationText({host, port}), text);
}

QTEST_GUILESS_MAIN(TestQuotedText)
#include "tst_quotedtext.moc"
