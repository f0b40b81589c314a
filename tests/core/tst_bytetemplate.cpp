// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Templates and requests against the bytes they give, the checksums' check
// values, and what a template may not be.
#include "core/bytetemplate.h"
#include "core/sendfields.h"
#include "core/unencodabletext.h"

#include <QRandomGenerator>
#include <QTest>

// Feeds texts to ByteTemplate and compares the result with bytes written in hex or, for texts that
// must be refused, with the position and message of the TemplateError. The rows of both tables go
// through parsed(), which picks the parser; expanding rows then meet a context with a fixed clock
// and the row's own request and sequence. Separate tests cover random bytes, the size limit at
// expansion, characters an encoding lacks, and the sequence that expandSendText() carries from
// call to call.
Q_DECLARE_METATYPE(TemplateUse)

namespace {

enum class Form { Template, Text };

// 2026-12-17T10:00:00.123456Z
const std::chrono::system_clock::time_point Now =
    std::chrono::system_clock::time_point(std::chrono::microseconds(1797501600123456));

ByteTemplate parsed(const QString &text, Form form, TemplateUse use)
{
    return form == Form::Template ? ByteTemplate::parse(text, use)
                                  : ByteTemplate::parseText(text, use);
}

} // namespace

// Stands at file scope because the macro specialises a Qt template, which cannot be done inside
// the unnamed namespace, and before the first column of this type.
Q_DECLARE_METATYPE(Form)

class TestByteTemplate : public QObject
{
    Q_OBJECT

private slots:
    void expands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Form>("form");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<quint64>("sequence");
        QTest::addColumn<QByteArray>("expected"); // hex

        // Ten bytes whose two hex digits both equal the byte's own offset, so a range can be read
        // off the result: {req:2..4} gives 22 33, which shows that the end is exclusive. {len} is
        // 10, or 0a.
        const QByteArray request = QByteArray::fromHex("00112233445566778899");
        const auto row = [&](const char *name, const QString &text, const char *expected,
                             Form form = Form::Template, quint64 sequence = 0) {
            QTest::newRow(name) << text << form << request << sequence << QByteArray(expected);
        };
        row("hex pairs", "01 ab\tCD\n0e", "01abcd0e");
        row("quoted text", "\"ab\" \"\\\"\\\\\" 00", "6162225c00");
        row("nothing", "  ", "");
        row("whole request", "{req}", "00112233445566778899");
        row("range", "{req:2..4}", "2233");
        row("from an offset on", "{req:8..}", "8899");
        row("up to an offset", "{req:..2}", "0011");
        // Negative offsets count back from the end: with ten bytes -3 is offset 7, and -4..-2
        // below is 6..8, giving 66 77.
        row("negative start", "{req:-3..}", "778899");
        row("negative end", "{req:..-8}", "0011");
        row("both negative", "{req:-4..-2}", "6677");
        // Offsets outside the request are clamped, not refused: 20 becomes 10 here, and -20
        // becomes 0 in the next row.
        row("past the end", "{req:8..20}", "8899");
        row("past the start", "{req:-20..2}", "0011");
        row("wholly past the end", "{req:12..}", "");
        // A request range that ends before it starts gives no bytes; a checksum range in that
        // order is refused, as refuses_data() has it.
        row("empty range", "{req:5..3}", "");
        row("length", "{len:2}", "000a");
        row("length little-endian", "{len:4:le}", "0a000000");
        row("length in one byte", "{len:1}", "0a");
        row("sequence", "{seq:2}", "0102", Form::Template, 0x0102);
        row("sequence wraps", "{seq:1}", "02", Form::Template, 0x0102);
        row("sequence in 8 bytes", "{seq:8}", "0000000000000007", Form::Template, 7);
        // NTP counts seconds from 1900: 1797501600 + 2208988800 = 4006490400, which is eece3120.
        // The second half is the fraction in units of 2^-32, where 0.123456 comes to 1f9acffa.
        row("ntp time", "{time:ntp}", "eece31201f9acffa");
        row("unix time", "{time:unix}", "6b23b2a0");
        row("unix milliseconds", "{time:unix-ms}", "000001a28371c17b");
        row("time as text", "{time:text}",
            QByteArray("2026-12-17T10:00:00.123Z").toHex().constData());
        row("literal brace", "{{ 00", "7b00");
        // Braces are read from the left: the first two make a literal 7b and the third opens the
        // field.
        row("brace then field", "{{{len:1}", "7b0a");
        // The digits are the bytes 31 to 39, whose sum is 477 or 1dd; the low byte dd is kept.
        row("sum8 check", "\"123456789\" {sum8}", "313233343536373839dd");
        row("xor8 check", "\"123456789\" {xor8}", "31323334353637383931");
        // With no byte order in the field, this checksum goes out low byte first: 4b37 becomes 37
        // 4b. The two below default to high byte first.
        row("crc16-modbus check", "\"123456789\" {crc16-modbus}", "313233343536373839374b");
        row("crc16-ccitt-false check", "\"123456789\" {crc16-ccitt-false}",
            "31323334353637383929b1");
        row("crc32 check", "\"123456789\" {crc32}", "313233343536373839cbf43926");
        row("checksum over a range", "ff \"123456789\" {crc32:1..}",
            "ff313233343536373839cbf43926");
        // The offset counts back from the checksum's own place: ten bytes stand before it, so -9
        // is offset 1 and skips the ff.
        row("checksum back from itself", "ff \"123456789\" {crc16-modbus:-9..}",
            "ff313233343536373839374b");
        row("checksum byte order", "\"123456789\" {crc16-modbus:be}", "3132333435363738394b37");
        // Eleven bytes come first and 1..-1 is 1..10, so both the ff and the 00 stay out of the
        // checksum.
        row("checksum range and order", "ff \"123456789\" 00 {crc32:1..-1:le}",
            "ff31323334353637383900"
            "2639f4cb");
        row("checksum after the request", "{req:..3} {sum8}", "00112233");
        row("checksum covers a checksum", "01 02 {sum8} {sum8}", "01020306");
        row("text with fields", "a{seq:1}b\n{{x}",
            "610562"
            "0d0a"
            "7b787d",
            Form::Text, 5);
        row("text with a checksum", "123456789{crc32}", "313233343536373839cbf43926", Form::Text);
        row("text without fields", "a } b", "61207d2062", Form::Text);
    }

    void expands()
    {
        QFETCH(QString, text);
        QFETCH(Form, form);
        QFETCH(QByteArray, request);
        QFETCH(quint64, sequence);
        QFETCH(QByteArray, expected);
        TemplateContext context;
        context.request = request;
        context.sequence = sequence;
        context.now = Now;
        QCOMPARE(parsed(text, form, TemplateUse::Reply).expand(context).toHex(), expected);
    }

    void randomBytes()
    {
        QRandomGenerator random(42);
        TemplateContext context;
        context.random = &random;
        const QByteArray bytes =
            ByteTemplate::parse(u"{rand:5} ff", TemplateUse::Send).expand(context);
        QCOMPARE(bytes.size(), 6);
        QCOMPARE(bytes.back(), '\xff');
    }

    // The column "at" is the zero-based offset in the text where the refused part begins; "reason"
    // is only a piece of the message.
    void refuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Form>("form");
        QTest::addColumn<TemplateUse>("use");
        QTest::addColumn<qsizetype>("at");
        QTest::addColumn<QString>("reason");

        const auto row = [](const char *name, const QString &text, qsizetype at, const char *reason,
                            TemplateUse use = TemplateUse::Reply, Form form = Form::Template) {
            QTest::newRow(name) << text << form << use << at << QString(reason);
        };
        row("lone digit", "01 2", 3, "hex must be pairs");
        row("digits run together", "0102", 0, "hex must be pairs");
        row("not hex", "01 zz", 3, "\"z\" is no hex pair");
        row("closing brace alone", "01 }", 3, "\"}\" is no hex pair");
        row("open field", "01 {seq:1", 3, "not closed");
        row("open text", "01 \"ab", 3, "not closed");
        row("unknown escape", "\"a\\n\"", 2, "escapes only");
        row("three braces", "{{{", 2, "not closed");
        row("empty field", "{}", 0, "empty field");
        row("unknown field", "00 {foo}", 3, "unknown field {foo}");
        row("odd width", "{seq:3}", 0, "1, 2, 4 or 8");
        row("no width", "{seq}", 0, "wrong number");
        row("unknown byte order", "{len:2:middle}", 0, "le or be");
        row("unknown time", "{time:local}", 0, "ntp, unix");
        row("no range", "{req:3}", 0, "no range");
        row("offset not a number", "{req:a..}", 0, "no offset");
        row("offset too large", "{req:70000..}", 0, "no offset");
        row("no random count", "{rand:0}", 0, "from 1 to");
        row("checksum past itself", "01 02 {sum8:0..3}", 6, "reaches past the checksum");
        // Two bytes stand before the checksum, so -3 would be offset -1. Unlike a request range,
        // it is not clamped.
        row("checksum before the start", "01 02 {sum8:-3..}", 6, "before the first byte");
        // Refused while parsing, before any request is known, so {req} cannot be counted on for
        // even one byte.
        row("checksum past a short request", "{req} {sum8:0..1}", 6, "reaches past");
        row("checksum range backwards", "01 02 {sum8:1..0}", 6, "ends before it starts");
        row("checksum too many values", "01 {crc32:0..1:le:be}", 3, "a checksum takes");
        row("request in a send", "{req}", 0, "only in replies", TemplateUse::Send);
        row("length in a send", "a{len:1}", 1, "only in replies", TemplateUse::Send, Form::Text);
        row("open field in text", "a{b", 1, "not closed", TemplateUse::Send, Form::Text);
        // One byte over: 65507 random ones and then the 00, which starts at offset 13, where the
        // refusal points.
        row("too many bytes", "{rand:65507} 00", 13, "more than 65507 bytes");
        row("too long", QString(ByteTemplate::LongestText + 1, u' '), ByteTemplate::LongestText,
            "longer than");
    }

    void refuses()
    {
        QFETCH(QString, text);
        QFETCH(Form, form);
        QFETCH(TemplateUse, use);
        QFETCH(qsizetype, at);
        QFETCH(QString, reason);
        try {
            parsed(text, form, use);
            QFAIL("not refused");
        } catch (const TemplateError &error) {
            QCOMPARE(error.at(), at);
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(reason), qPrintable(message));
            // at() counts from 0 but the message from 1, so an error at 3 reads "at character 4:
            // ".
            QVERIFY2(message.startsWith(QStringLiteral("at character %1: ").arg(at + 1)),
                     qPrintable(message));
        }
    }

    void expansionPastADatagramIsRefused()
    {
        // One copy fits, but two make 80000 bytes. The size of a request is known only at
        // expansion, so the limit has to hold there as well.
        const QByteArray request(40000, 'x');
        TemplateContext context;
        context.request = request;
        QVERIFY_THROWS_EXCEPTION(
            TemplateError, ByteTemplate::parse(u"{req} {req}", TemplateUse::Reply).expand(context));
    }

    void unencodableTextIsPlacedInTheWholeText()
    {
        const TextEncoding latin1 = *TextEncoding::named(QStringLiteral("ISO-8859-1"));
        try {
            ByteTemplate::parseText(u"ab{seq:1}c\u4e2d", TemplateUse::Send, latin1);
            QFAIL("not refused");
        } catch (const UnencodableText &error) {
            // The offset counts the two letters, the seven characters of the field and the c; from
            // the end of the field it would be 1.
            QCOMPARE(error.spans().value(0).start, 10);
        }
    }

    void sendTextCountsItsSequence()
    {
        SendFields fields;
        const TextEncoding utf8;
        QCOMPARE(expandSendText(QStringLiteral("{seq:1}"), PayloadForm::Hex, utf8, &fields),
                 QByteArray("\x00", 1));
        QCOMPARE(expandSendText(QStringLiteral("n{seq:1}"), PayloadForm::Text, utf8, &fields),
                 QByteArray("n\x01", 2));
        // Each of the two sends used up one number, 0 and then 1, whichever form it had.
        QCOMPARE(fields.sequence, 2u);
        QCOMPARE(expandSendText(QStringLiteral("{seq:1}\n"), PayloadForm::Text, utf8, nullptr),
                 QByteArray("{seq:1}\r\n"));
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            expandSendText(QStringLiteral("{req}"), PayloadForm::Hex, utf8, &fields));
    }
};

QTEST_GUILESS_MAIN(TestByteTemplate)
#include "tst_bytetemplate.moc"
