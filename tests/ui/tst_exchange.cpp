// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "windowtestmain.h"
#include "boxwatcher.h"
#include "formfixture.h"
#include "loopback.h"

#include "core/hexcodec.h"
#include "ui/unencodablemarks.h"

#include <QMenu>
#include <QTextBlock>

#include <iconv.h>

#include <random>

using namespace testing;
using namespace Qt::StringLiterals;

namespace {

QByteArray bytes(std::string_view data)
{
    // The length comes from the view, so NUL bytes inside a payload are kept. The bytes are
    // copied, and the result may outlive data.
    return QByteArray(data.data(), qsizetype(data.size()));
}

// text in encoding by glibc's iconv, a converter of its own; empty when
// iconv cannot carry every character.
std::optional<QByteArray> iconvEncoded(const QString &text, const QString &encoding)
{
    // Only this one name is respelled for iconv; the other encodings go to iconv_open under the
    // name the menu gives them.
    const QByteArray to = encoding == u"windows-31j"_s ? "WINDOWS-31J" : encoding.toLatin1();
    // QString's UTF-16 units are read as they lie in memory, so this source name fits a
    // little-endian host. Naming the byte order also means that no byte-order mark is expected in
    // front.
    const iconv_t converter = iconv_open(to.constData(), "UTF-16LE");
    if (converter == iconv_t(-1))
        qFatal("iconv has no %s", to.constData());
    // A copy, because iconv takes a pointer to non-const input. Each UTF-16 unit is two bytes,
    // hence the size times two.
    QByteArray in(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // Four output bytes for each input byte, plus 16, is more than the text needs, so a failure
    // below means the text and not a full buffer. "A" is 2 bytes in and gets 24 bytes of room.
    QByteArray out(in.size() * 4 + 16, '\0');
    char *inPointer = in.data();
    char *outPointer = out.data();
    std::size_t inLeft = std::size_t(in.size());
    std::size_t outLeft = std::size_t(out.size());
    // iconv moves both pointers on and lowers both counts as it works, so afterwards outLeft is
    // the unused room and inLeft what was not read.
    const std::size_t done = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    // A result of -1 means that a character has no form in the target encoding or that the input
    // is broken. The converter is closed before this test, so neither way out leaks it.
    if (done == std::size_t(-1) || inLeft != 0)
        return std::nullopt;
    // Keeps only what was written: for "A" in a one-byte encoding, 24 bytes of room less 23 left
    // over is 1.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

// The text must match exactly, and only this menu's own actions are looked at, not those of its
// submenus. Null when none matches.
QAction *actionNamed(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

QByteArray allByteValues()
{
    // The counter is an int because a byte-sized one would wrap from 255 to 0 and never end the
    // loop.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    return all;
}

// The exact bytes a send carries: the send box's text, whether 16进制发送 is
// ticked, and the payload in UTF-8.
struct SendRow
{
    // Used as the test row's name, so it must be unique within the table.
    const char *name;
    QString pasted;
    bool asHex;
    // For text rows the line breaks here are already CR LF, which lets the test of all encodings
    // convert this value instead of the pasted text.
    QByteArray expected;
};

// In text rows LF, CR LF and a lone CR all go out as CR LF, while U+2028 and U+2029 keep their own
// bytes. Hex rows end at the first thing that is neither a digit pair nor a plain space: "41", a
// tab and "42" give the single byte 41. Rows with nothing expected still send a datagram, an empty
// one. Literals such as "\xA0" "b" are split because the escape would otherwise take the b as
// another hex digit.
QList<SendRow> exactSendRows()
{
    // clang-format off
    return {
        {"one line", "hello", false, QByteArray("hello")},
        {"two lines", "one\ntwo", false, QByteArray("one\r\ntwo")},
        {"CR LF", "one\r\ntwo", false, QByteArray("one\r\ntwo")},
        {"lone CR", "one\rtwo", false, QByteArray("one\r\ntwo")},
        {"empty box", "", false, QByteArray()},
        {"non-ASCII", "对方 é", false, QString("对方 é").toUtf8()},
        {"markup stays text", "<b>x</b>", false, QByteArray("<b>x</b>")},
        {"no-break space", u"a\u00A0b"_s, false, QByteArray("a\xC2\xA0" "b")},
        {"ideographic space", u"a\u3000b"_s, false, QByteArray("a\xE3\x80\x80" "b")},
        {"line separator", u"a\u2028b"_s, false, QByteArray("a\xE2\x80\xA8" "b")},
        {"paragraph separator", u"a\u2029b"_s, false, QByteArray("a\xE2\x80\xA9" "b")},
        {"tab", "a\tb", false, QByteArray("a\tb")},
        {"hex", "41 42 43", true, QByteArray("ABC")},
        {"hex with NULs", "00 41 00", true, QByteArray("\0A\0", 3)},
        {"hex unreadable", "G1", true, QByteArray()},
        {"hex two lines", "01 02\n03", true, QByteArray("\x01\x02")},
        {"hex CR LF", "01 02\r\n03", true, QByteArray("\x01\x02")},
        {"hex no-break space", u"41\u00A042"_s, true, QByteArray("A")},
        {"hex ideographic space", u"41\u300042"_s, true, QByteArray("A")},
        {"hex line separator", u"41\u202842"_s, true, QByteArray("A")},
        {"hex paragraph separator", u"41\u202942"_s, true, QByteArray("A")},
        {"hex tab", "41\t42", true, QByteArray("A")},
    };
    // clang-format on
}

} // namespace

// Each test gets a new window that is already open on a port of the system's choosing, and drives
// it through its controls. The other side is a loopback peer with a socket of its own, so what is
// checked is what really went over the wire.
class TestExchange : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row, so no text, tick
    // or encoding carries over from one row to the next. If the port does not open, the test
    // itself is not run.
    void init()
    {
        m_form = makeForm();
        m_port = startOnSystemPort(*m_form);
        QVERIFY(m_port != 0);
    }
    // The window goes before the next init makes another, so two rows never have their windows
    // open at once.
    void cleanup() { m_form.reset(); }

    // Sending
    void sendsSendBoxAsOneDatagram_data();
    void sendsSendBoxAsOneDatagram();
    void sendsExactBytesInEachEncoding_data();
    void sendsExactBytesInEachEncoding();
    void unencodableSendIsRefusedAndMarked();
    void encodingFromEitherMenu();
    void repeatBeatFailsOnUnencodableText();
    void fieldsAreFilledForEachSend_data();
    void fieldsAreFilledForEachSend();
    void marksFindTheirCharactersAcrossPieces();
    void destinationForms_data();
    void destinationForms();
    void unreadablePortFailsBeforeOpening_data();
    void unreadablePortFailsBeforeOpening();
    void largestDatagramGoesOutAndOneMoreFails();
    void hugePasteFailsAtOnce();
    void sendBeforeStartOpensSystemPortAndGetsReply();

    // Receiving
    void showsPayloadAndSender_data();
    void showsPayloadAndSender();
    void showsPayloadInEncoding_data();
    void showsPayloadInEncoding();
    void logLinesRunLeftToRight();
    void emptyAndOverlongDatagramsLeaveNoTrace();
    void logLineRule();
    void hexTickCountsPerDatagram();
    void repeatedSenderGetsOneEntryPerDatagram();
    void logAndListSurviveStopAndStart();
    void pickingSenderFillsDestinationOnly();
    void pickingIpv6SenderFillsItsBareAddress();
    void clearButtons();
    void twoWindowsTalk();
    void randomBinaryDatagramsAreAllShown();

private:
    void sendFromWindow(const QString &host, const QString &port);
    QString logText()
    {
        // Received datagrams may still be waiting to be drawn, so they are shown first; reading
        // the text alone could miss them. This makes logText fit for polling in QTRY_COMPARE.
        m_form->showReceived();
        return m_form->receiveLog->toPlainText();
    }

    // Owned here, so that a test can replace it midway, as the one that needs a window never
    // started does.
    std::unique_ptr<TestWindow> m_form;
    // The port init opened. It is not updated when a test reopens the window elsewhere; such tests
    // keep the new port in a variable of their own.
    std::uint16_t m_port = 0;
};

// The send box and the hex tick must be set before this call, as the click sends at once. Address
// and port stay in their boxes, so a test can repeat the send with a click alone.
void TestExchange::sendFromWindow(const QString &host, const QString &port)
{
    setText(m_form->peerAddressEdit, host);
    setText(m_form->peerPortEdit, port);
    click(m_form->sendButton);
}

void TestExchange::sendsSendBoxAsOneDatagram_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("asHex");
    QTest::addColumn<QByteArray>("expected");
    for (const SendRow &row : exactSendRows())
        QTest::newRow(row.name) << row.pasted << row.asHex << row.expected;
}

void TestExchange::sendsSendBoxAsOneDatagram()
{
    QFETCH(QString, pasted);
    QFETCH(bool, asHex);
    QFETCH(QByteArray, expected);
    LoopbackPeer peer;
    // Made before the send, so that a message box the click raises is on record in seen.
    BoxWatcher boxes;
    pasteIntoSendBox(*m_form, pasted);
    m_form->hexSendBox->setChecked(asHex);
    sendFromWindow(QStringLiteral("127.0.0.1"), QString::number(peer.port()));
    QVERIFY(boxes.seen.isEmpty());

    const auto got = peer.receive();
    // An empty datagram is still a datagram: rows that expect no bytes must pass here too, and
    // only the next check looks at the content.
    QVERIFY(got);
    QCOMPARE(bytes(got->data), expected);
    // The datagram must leave from the port the window listens on, or replies to it would not come
    // back to the window.
    QCOMPARE(got->port, m_port);
    // Nothing else changes on a send.
    QString kept = pasted;
    // The pair is replaced before the lone CR. The other way round "one\r\ntwo" would become
    // "one\n\ntwo", one line break too many.
    kept.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QCOMPARE(m_form->sendBox->text(), kept);
    // A send adds no peer entry and no log line. The log of a new window already reads as a single
    // line break, which is why tests on a fresh window expect "\n" before the first text.
    QCOMPARE(peerEntries(*m_form), QStringList());
    QCOMPARE(logText(), QStringLiteral("\n"));
}

// The table above in every encoding the menu offers: text rows go out as
// iconv writes the text (or fail where it cannot), hex rows unchanged.
void TestExchange::sendsExactBytesInEachEncoding_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("asHex");
    QTest::addColumn<QByteArray>("expected"); // empty and refused: nothing goes out
    QTest::addColumn<bool>("refused");
    // Each encoding gets the 22 rows of the table and the two added here, so an encoding added to
    // the menu is covered without any change to this test.
    for (const QString &encoding : EncodingChoice::offered()) {
        QList<SendRow> rows = exactSendRows();
        // A lone surrogate has no UTF-8 form, so expected stays empty here and the refusal is
        // decided from the pasted text below.
        rows.append({"lone surrogate", u"a\xD800"_s, false, {}});
        rows.append({"Chinese", u"温度=25℃"_s, false, u"温度=25℃"_s.toUtf8()});
        for (const SendRow &row : std::as_const(rows)) {
            // The expected bytes, not the pasted text, are decoded and converted, since their line
            // breaks are already CR LF. "one\r\ntwo" is 8 characters and so 16 bytes in UTF-16LE.
            // Hex rows name bytes and are the same in every encoding.
            const std::optional<QByteArray> encoded =
                row.asHex ? row.expected : iconvEncoded(QString::fromUtf8(row.expected), encoding);
            // The second condition is needed for the lone surrogate row: its empty expected text
            // converts without error, so iconv alone would report it as sendable.
            const bool refused = !row.asHex && (!encoded || row.pasted.contains(u'\xD800'));
            QTest::addRow("%s %s", qPrintable(encoding), row.name)
                << encoding << row.pasted << row.asHex << encoded.value_or(QByteArray()) << refused;
        }
    }
}

void TestExchange::sendsExactBytesInEachEncoding()
{
    QFETCH(QString, encoding);
    QFETCH(QString, pasted);
    QFETCH(bool, asHex);
    QFETCH(QByteArray, expected);
    QFETCH(bool, refused);
    // Set before the text and the send, as the payload is encoded with the choice in force at the
    // time of the click.
    m_form->features().encodingChoice.setEncoding(TextEncoding::named(encoding).value());
    LoopbackPeer peer;
    BoxWatcher boxes;
    pasteIntoSendBox(*m_form, pasted);
    m_form->hexSendBox->setChecked(asHex);
    sendFromWindow(QStringLiteral("127.0.0.1"), QString::number(peer.port()));
    // A refusal is one failure box, no datagram counted as sent, and marks in the send box. With
    // the counter at zero there is nothing on its way, so looking at the peer's queue without
    // waiting is enough.
    if (refused) {
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
        QCOMPARE(m_form->features().endpoint.counters().sent, std::uint64_t(0));
        QVERIFY(m_form->unencodableMarks->marked());
        QVERIFY(!peer.receive(std::chrono::milliseconds(0)));
        return;
    }
    QVERIFY(boxes.seen.isEmpty());
    // A send that succeeds must leave no marks, even for rows whose characters are close to what
    // the encoding cannot carry.
    QVERIFY(!m_form->unencodableMarks->marked());
    const auto got = peer.receive();
    QVERIFY(got);
    QCOMPARE(bytes(got->data), expected);
}

// Two sends of the box, or the first refused with the reason and nothing
// sent.
void TestExchange::fieldsAreFilledForEachSend_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asHex");
    QTest::addColumn<bool>("fields");
    // The datagrams of two sends in a row, which shows whether the sequence number moves on; empty
    // when both are refused.
    QTest::addColumn<QByteArrayList>("sent");
    QTest::addColumn<QString>("reason");
    // clang-format off
    QTest::newRow("off: braces as typed") << "{seq:1}" << false << false << QByteArrayList{"{seq:1}", "{seq:1}"} << QString();
    // The number starts at 0 and grows by one a send, and "{{" stands for one brace. The first
    // payload is n, 00, CR, LF and a brace: 5 bytes, given as a length because the literal holds a
    // NUL.
    QTest::newRow("text") << "n{seq:1}\n{{" << false << true << QByteArrayList{QByteArray("n\0\r\n{", 5), QByteArray("n\1\r\n{", 5)} << QString();
    // The sum covers the bytes before it: 01 00 00 gives 01, and with the number at 1, 01 00 01
    // gives 02.
    QTest::newRow("hex") << "01 {seq:2} {sum8}" << true << true << QByteArrayList{QByteArray("\1\0\0\1", 4), QByteArray("\1\0\1\2", 4)} << QString();
    // Positions in the message count from 1: "01 " takes characters 1 to 3, so the field starts at
    // 4.
    QTest::newRow("malformed") << "01 {seq:3}" << true << true << QByteArrayList{} << "at character 4: {seq:3}: the width must be 1, 2, 4 or 8";
    QTest::newRow("request") << "{req}" << false << true << QByteArrayList{} << "at character 1: {req} exists only in replies";
    // clang-format on
}

void TestExchange::fieldsAreFilledForEachSend()
{
    QFETCH(QString, text);
    QFETCH(bool, asHex);
    QFETCH(bool, fields);
    QFETCH(QByteArrayList, sent);
    QFETCH(QString, reason);
    // The entry is found through the feature and not through a drawn menu. It must be off in a new
    // window, so that braces in ordinary text go out as typed.
    const QList<MenuEntry> entries = m_form->features().fieldsChoice.menuEntries(MenuHost::SendBox);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].text, QStringLiteral("字段"));
    QVERIFY(!entries[0].checked);
    // Run with false as well, which must leave fields off.
    entries[0].run(fields);
    LoopbackPeer peer;
    BoxWatcher boxes;
    m_form->sendBox->setPlainText(text);
    m_form->hexSendBox->setChecked(asHex);
    QByteArrayList got;
    // Each datagram is taken before the next send, so got keeps the order of the sends. Rows that
    // expect a refusal do not wait, which spares them two full timeouts.
    for (int send = 0; send < 2; ++send) {
        sendFromWindow(QStringLiteral("127.0.0.1"), QString::number(peer.port()));
        if (const auto datagram =
                peer.receive(std::chrono::milliseconds(sent.isEmpty() ? 0 : 2000)))
            got << bytes(datagram->data);
    }
    QCOMPARE(got, sent);
    if (reason.isEmpty()) {
        QVERIFY(boxes.seen.isEmpty());
        return;
    }
    // One box for each of the two tries: a refusal does not switch fields off or silence the next
    // failure.
    QCOMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
    QCOMPARE(boxes.seen[0].informativeText, reason);
    QCOMPARE(m_form->features().endpoint.counters().sent, std::uint64_t(0));
}

// The characters that cannot be carried are marked until the next edit,
// beside any other extra selection of the box.
void TestExchange::unencodableSendIsRefusedAndMarked()
{
    // ISO-8859-1 carries the letters and the line break of the text below, but neither of the two
    // Chinese characters.
    m_form->features().encodingChoice.setEncoding(TextEncoding::named(u"ISO-8859-1"_s).value());
    LoopbackPeer peer;
    m_form->sendBox->setPlainText(u"a中\nb文"_s);
    QTextEdit::ExtraSelection other;
    // Another selection, on the "a" at position 0, stands for one set by some other feature.
    // setExtraSelections replaces the whole list, so marking has to add to what is there rather
    // than set a list of its own.
    other.cursor = QTextCursor(m_form->sendBox->document());
    other.cursor.setPosition(0);
    other.cursor.setPosition(1, QTextCursor::KeepAnchor);
    other.format.setForeground(Qt::gray);
    m_form->sendBox->setExtraSelections({other});
    BoxWatcher boxes;
    sendFromWindow(QStringLiteral("127.0.0.1"), QString::number(peer.port()));
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));

    QStringList marked;
    for (const QTextEdit::ExtraSelection &selection : m_form->sendBox->extraSelections())
        marked << selection.cursor.selectedText();
    // The foreign selection stays first and the marks follow in text order, so index 1 below is
    // the first mark.
    QCOMPARE(marked, QStringList({u"a"_s, u"中"_s, u"文"_s}));
    QCOMPARE(m_form->sendBox->extraSelections()[1].format.underlineStyle(),
             QTextCharFormat::WaveUnderline);

    // An edit clears them; others stay.
    QTest::keyClick(m_form->sendBox, Qt::Key_X);
    // The one left is the foreign selection on "a". Clearing the whole list on an edit would fail
    // here.
    QCOMPARE(m_form->sendBox->extraSelections().size(), 1);
    QVERIFY(!m_form->unencodableMarks->marked());
    QVERIFY(!peer.receive(std::chrono::milliseconds(0)));
}

void TestExchange::repeatBeatFailsOnUnencodableText()
{
    // Shift_JIS has no place for the yen sign U+00A5, although its digits would go through. The
    // whole text is refused, not just the one character.
    m_form->features().encodingChoice.setEncoding(TextEncoding::named(u"Shift_JIS"_s).value());
    LoopbackPeer peer;
    m_form->sendBox->setPlainText(u"\u00A5100"_s);
    // The boxes are filled directly because sendFromWindow would also click and send at once; here
    // only the repeat may send.
    setText(m_form->peerAddressEdit, QStringLiteral("127.0.0.1"));
    setText(m_form->peerPortEdit, QString::number(peer.port()));
    BoxWatcher boxes;
    m_form->features().repeatSend.start(10, 3);
    // The repeat works from the event loop, so the failure box comes some time after start returns
    // and has to be waited for.
    QTRY_COMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
    // The failure ends the repeat. If it kept running, the following beats would fail on the same
    // text and raise a box each.
    QVERIFY(!m_form->features().repeatSend.active());
    QVERIFY(m_form->unencodableMarks->marked());
    QCOMPARE(m_form->features().endpoint.counters().sent, std::uint64_t(0));
    QVERIFY(!peer.receive(std::chrono::milliseconds(50)));
}

// The box keeps long text in pieces; a mark still lands on its character.
void TestExchange::marksFindTheirCharactersAcrossPieces()
{
    m_form->features().encodingChoice.setEncoding(TextEncoding::named(u"ISO-8859-1"_s).value());
    // The character to be marked is the last of 10002, at index 10001, well behind the points
    // where the box divides the two long lines.
    const QString text = QString(5000, u'a') + u"\n"_s + QString(5000, u'b') + u"中"_s;
    m_form->sendBox->setPlainText(text);
    // The text has one line break and would make two blocks if kept whole. More than two proves
    // that it was divided, and then a position in the text is no longer the same position in the
    // document.
    QVERIFY(m_form->sendBox->document()->blockCount() > 2);
    BoxWatcher boxes;
    // No peer is needed: the send is refused before anything goes out, so the port is arbitrary.
    sendFromWindow(QStringLiteral("127.0.0.1"), QStringLiteral("9"));
    QCOMPARE(boxes.seen.size(), 1);
    const QList<QTextEdit::ExtraSelection> marks = m_form->sendBox->extraSelections();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks[0].cursor.selectedText(), u"中"_s);
}

void TestExchange::encodingFromEitherMenu()
{
    // The two menus are tried in turn on the same window. The log's menu must therefore show the
    // encoding just picked in the send box's menu as ticked, which proves that both set one shared
    // choice.
    for (const auto &[host, owner] :
         {std::pair<MenuHost, QWidget *>{MenuHost::SendBox, m_form->sendBox},
          {MenuHost::ReceiveLog, m_form->receiveLog}}) {
        // The test owns the menu, and the submenu and its actions are used only while it lives,
        // within this turn of the loop.
        std::unique_ptr<QMenu> menu(m_form->makeMenu(host, owner));
        QAction *submenu = actionNamed(*menu, QStringLiteral("文本编码"));
        QVERIFY(submenu && submenu->menu());
        QStringList offered;
        QStringList checked;
        for (const QAction *choice : submenu->menu()->actions()) {
            offered << choice->text();
            if (choice->isChecked())
                checked << choice->text();
        }
        QCOMPARE(offered, EncodingChoice::offered());
        // Exactly one entry may be ticked, and it must be the encoding in force.
        QCOMPARE(checked, QStringList{m_form->features().encodingChoice.encoding().name()});
        const QString next = host == MenuHost::SendBox ? u"GB18030"_s : u"Big5"_s;
        actionNamed(*submenu->menu(), next)->trigger();
        QCOMPARE(m_form->features().encodingChoice.encoding().name(), next);
    }
    LoopbackPeer peer;
    // The last pick was Big5, in which these two bytes are 中. In GB18030 they would be a hiragana
    // letter, so the text also shows that the second pick took effect on received datagrams.
    QVERIFY(peer.sendTo(m_port, "\xA4\xA4"));
    QTRY_COMPARE(logText(), u"\n中\n"_s);
}

void TestExchange::hugePasteFailsAtOnce()
{
    LoopbackPeer peer;
    BoxWatcher boxes;
    const QString huge(1024 * 1024, QLatin1Char('x'));
    pasteIntoSendBox(*m_form, huge);
    // The paste is kept whole; the limit on a datagram's size applies when sending, not when
    // filling the box. At 1048576 characters the text is far over the 65507 bytes that fit.
    QCOMPARE(m_form->sendBox->text().size(), huge.size());
    sendFromWindow(QStringLiteral("127.0.0.1"), QString::number(peer.port()));
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
    QVERIFY(!peer.receive(std::chrono::milliseconds(100)));
}

void TestExchange::destinationForms_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port"); // %1 stands for the peer's port
    // clang-format off
    QTest::newRow("localhost") << "localhost" << "%1";
    QTest::newRow("LocalHost") << "LocalHost" << "%1";
    QTest::newRow("hex part") << "0x7F.0.0.1" << "%1";
    // Read as octal, 0127 would be 87 and the datagram would go to another host; read as decimal
    // it is 127.
    QTest::newRow("leading zeros are decimal") << "0127.000.0.01" << "%1";
    QTest::newRow("leading blank in port") << "127.0.0.1" << " %1";
    // The dollar sign marks a hexadecimal port: 40000 is entered as $9c40.
    QTest::newRow("dollar port") << "127.0.0.1" << "$%2";
    QTest::newRow("0x port") << "127.0.0.1" << "0x%2";
    // Only the low 16 bits count: for a peer on port 40000 the box holds 105536, and 105536 -
    // 65536 is 40000.
    QTest::newRow("port modulo 65536") << "127.0.0.1" << "%3";
    // clang-format on
}

void TestExchange::destinationForms()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    LoopbackPeer peer;
    const std::uint16_t target = peer.port();
    QString portText = port;
    // Replaced by hand because QString::arg fills the lowest marker present, whatever its number:
    // a row with only %2 would get the first argument, the decimal port. The inserted numbers hold
    // no percent sign, so no later step touches them.
    portText.replace(QStringLiteral("%1"), QString::number(target))
        .replace(QStringLiteral("%2"), QString::number(target, 16))
        .replace(QStringLiteral("%3"), QString::number(int(target) + 65536));
    BoxWatcher boxes;
    m_form->sendBox->setPlainText(QStringLiteral("x"));
    sendFromWindow(host, portText);
    QVERIFY(boxes.seen.isEmpty());
    const auto got = peer.receive();
    QVERIFY(got);
    QCOMPARE(bytes(got->data), QByteArray("x"));
}

void TestExchange::unreadablePortFailsBeforeOpening_data()
{
    QTest::addColumn<QString>("port");
    // clang-format off
    QTest::newRow("empty") << "";
    // A blank is accepted before the number, as destinationForms shows, but not after it.
    QTest::newRow("trailing blank") << "8000 ";
    QTest::newRow("letters") << "eight";
    // clang-format on
}

void TestExchange::unreadablePortFailsBeforeOpening()
{
    QFETCH(QString, port);
    // init opened the port, so it is closed first; otherwise the check below could not tell
    // whether the failed send opened it.
    click(m_form->stopButton);
    const QString sendBox = QStringLiteral("unchanged");
    m_form->sendBox->setPlainText(sendBox);
    BoxWatcher boxes;
    sendFromWindow(QStringLiteral("127.0.0.1"), port);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
    // The port text is read before the endpoint is opened. A send with a readable port does open a
    // closed endpoint, so the order of these steps shows here.
    QVERIFY(!m_form->features().endpoint.Active());
    // The failure corrects nothing in the boxes, not even the trailing blank, so the user can see
    // and fix what was typed.
    QCOMPARE(m_form->sendBox->text(), sendBox);
    QCOMPARE(m_form->peerPortEdit->text(), port);
}

void TestExchange::largestDatagramGoesOutAndOneMoreFails()
{
    LoopbackPeer peer;
    BoxWatcher boxes;
    // 65507 is the most an IPv4 datagram can carry: 65535 less 20 bytes of IP header and 8 of UDP
    // header. Each "a" is one byte in the encoding in use.
    m_form->sendBox->setPlainText(QString(65507, QLatin1Char('a')));
    sendFromWindow(QStringLiteral("127.0.0.1"), QString::number(peer.port()));
    QVERIFY(boxes.seen.isEmpty());
    const auto got = peer.receive();
    QVERIFY(got);
    QCOMPARE(got->data.size(), std::size_t(65507));

    m_form->sendBox->setPlainText(QString(65508, QLatin1Char('a')));
    // Address and port are still in their boxes from the first send.
    click(m_form->sendButton);
    QCOMPARE(boxes.seen.size(), 1);
    // A send that fails for its size must not close the port, or the window would stop receiving.
    QVERIFY(m_form->features().endpoint.Active());
    QVERIFY(!peer.receive(std::chrono::milliseconds(100)));
}

void TestExchange::sendBeforeStartOpensSystemPortAndGetsReply()
{
    // Replaces the window that init started with one that has never been opened; m_port no longer
    // applies from here on.
    m_form = makeForm(); // never started
    QVERIFY(!m_form->features().endpoint.Active());
    LoopbackPeer peer;
    m_form->sendBox->setPlainText(QStringLiteral("ping"));
    sendFromWindow(QStringLiteral("127.0.0.1"), QString::number(peer.port()));
    QVERIFY(m_form->features().endpoint.Active());
    // The port box keeps its 8000 although the system chose the port, so the real one has to be
    // asked of the endpoint. The boxes also stay editable, since only Start locks them.
    QCOMPARE(m_form->localPortEdit->text(), QStringLiteral("8000"));
    QVERIFY(m_form->localPortEdit->isEnabled() && m_form->localAddressEdit->isEnabled());

    const auto got = peer.receive();
    QVERIFY(got);
    QCOMPARE(got->port, m_form->features().endpoint.boundPort());
    // The reply goes to the port the datagram came from, which shows that opening by a send also
    // makes the window receive.
    QVERIFY(peer.sendTo(got->port, "pong"));
    QTRY_VERIFY(logText().contains(QStringLiteral("pong")));

    // Start finds it open: it stays on the port the send got, and locks the boxes.
    BoxWatcher boxes;
    click(m_form->startButton);
    QVERIFY(boxes.seen.isEmpty());
    // Reopening on the 8000 in the box would cut off the peer, which knows only the port it got
    // the datagram from.
    QCOMPARE(m_form->features().endpoint.boundPort(), got->port);
    QVERIFY(!m_form->localPortEdit->isEnabled() && !m_form->localAddressEdit->isEnabled());
}

void TestExchange::showsPayloadAndSender_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("asHex");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("text") << QByteArray("hello") << false << "hello";
    QTest::newRow("one byte") << QByteArray("A") << false << "A";
    // Each byte is two digits and a space, the last one included.
    QTest::newRow("hex") << QByteArray("AB") << true << "41 42 ";
    QTest::newRow("markup shown literally") << QByteArray("<b>x</b>&amp;") << false << "<b>x</b>&amp;";
    QTest::newRow("CR LF breaks the line") << QByteArray("one\r\ntwo") << false << "one\ntwo";
    QTest::newRow("NUL hides nothing") << QByteArray("a\0b", 3) << false << "a<NUL>b";
    QTest::newRow("invalid UTF-8") << QByteArray("a\xff" "b") << false << "a<0xFF>b";
    QTest::newRow("UTF-8") << QString("对方").toUtf8() << false << "对方";
    // Shown raw, U+2029 would start a new line, and the rest of the payload would look like an
    // entry of its own. Written out as a code, it stays on the line of its datagram.
    QTest::newRow("paragraph separator forges no line") << QByteArray("ok\xE2\x80\xA9" "127.0.0.1:9999 spoofed") << false << "ok<U+2029>127.0.0.1:9999 spoofed";
    QTest::newRow("right-to-left override") << QByteArray("abc\xE2\x80\xAE" "def\xE2\x80\xAC" "ghi") << false << "abc<U+202E>def<U+202C>ghi";
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFhi") << false << "<U+FEFF>hi";
    QTest::newRow("NEL and ESC") << QByteArray("a\xC2\x85\x1b[0m") << false << u"a<U+0085><ESC>[0m"_s;
    // The expectation is made with StrToHex, so this row shows that all 256 values reach the log;
    // the short row above fixes the format itself.
    QTest::newRow("all bytes as hex") << allByteValues() << true << QString::fromLatin1(StrToHex(allByteValues()));
    // 8192 bytes is the longest payload shown. One more leaves no trace, as
    // emptyAndOverlongDatagramsLeaveNoTrace checks.
    QTest::newRow("8192 bytes") << QByteArray(8192, 'z') << false << QString(8192, QLatin1Char('z'));
    // clang-format on
}

void TestExchange::showsPayloadAndSender()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, asHex);
    QFETCH(QString, shown);
    // Ticked before the datagram is sent, as the form of a line is settled for each datagram when
    // it is handled.
    m_form->hexDisplayBox->setChecked(asHex);
    LoopbackPeer peer;
    QVERIFY(peer.sendTo(m_port, std::string_view(payload.constData(), payload.size())));
    // The peer list is polled to learn that the datagram has been handled; after that the log can
    // be compared once, and a wrong text fails at once instead of after a timeout.
    QTRY_COMPARE(peerEntries(*m_form).size(), 1);
    QCOMPARE(peerEntries(*m_form)[0], QStringLiteral("127.0.0.1:%1").arg(peer.port()));
    QCOMPARE(logText(), "\n" + shown + "\n");
}

void TestExchange::showsPayloadInEncoding_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("GBK") << QByteArray("\xCE\xC2\xB6\xC8=25\xA1\xE6") << "GBK" << u"温度=25℃"_s;
    QTest::newRow("GB18030") << QByteArray("\xCE\xC2\xB6\xC8") << "GB18030" << u"温度"_s;
    QTest::newRow("Big5") << QByteArray("\xA4\xA4\xA4\xE5") << "Big5" << u"中文"_s;
    QTest::newRow("Shift_JIS") << QByteArray("\x82\xA0") << "Shift_JIS" << u"あ"_s;
    QTest::newRow("Latin-1") << QByteArray("caf\xE9") << "ISO-8859-1" << u"café"_s;
    // Four units of two bytes: A, CR, LF, B. Line breaks are found after decoding, so the CR LF
    // pair becomes one break even though its bytes are not adjacent.
    QTest::newRow("UTF-16LE lines") << QByteArray("A\0\r\0\n\0B\0", 8) << "UTF-16LE" << "A\nB";
    QTest::newRow("UTF-16BE") << QByteArray("\x6E\x29", 2) << "UTF-16BE" << u"温"_s;
    // Bytes that the encoding cannot read are shown by value one by one, and the text around them
    // survives.
    QTest::newRow("invalid bytes") << QByteArray("a\x80\xFF\n") << "GB18030" << "a<0x80><0xFF>\n";
    // Little-endian 0A 31 is the single character U+310A. Looking for line breaks in the raw bytes
    // would split it.
    QTest::newRow("byte 0A inside UTF-16 breaks no line") << QByteArray("\x0A\x31", 2) << "UTF-16LE" << u"\u310A"_s;
    // clang-format on
}

void TestExchange::showsPayloadInEncoding()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, encoding);
    QFETCH(QString, shown);
    m_form->features().encodingChoice.setEncoding(TextEncoding::named(encoding).value());
    LoopbackPeer peer;
    QVERIFY(peer.sendTo(m_port, std::string_view(payload.constData(), payload.size())));
    QTRY_COMPARE(peerEntries(*m_form).size(), 1);
    QCOMPARE(logText(), "\n" + shown + "\n");
}

// A line that starts with right-to-left text still starts at the left edge,
// where every other line starts.
void TestExchange::logLinesRunLeftToRight()
{
    LoopbackPeer peer;
    QVERIFY(peer.sendTo(m_port, "abc"));
    // Four Hebrew letters followed by what looks like a sender's address. Left to its own
    // direction, such a line would run from the right edge.
    QVERIFY(peer.sendTo(m_port, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 127.0.0.1:9999"));
    QTRY_COMPARE(peerEntries(*m_form).size(), 2);
    // Called for its effect only: it draws the lines whose layout is read next.
    logText();
    const QTextDocument *log = m_form->receiveLog->document();
    // Block 0 is the blank line a new log begins with, so the two datagrams are blocks 1 and 2.
    const QTextLayout *plain = log->findBlockByNumber(1).layout();
    const QTextLayout *hebrew = log->findBlockByNumber(2).layout();
    QCOMPARE(hebrew->textOption().textDirection(), Qt::LeftToRight);
    QCOMPARE(hebrew->lineAt(0).naturalTextRect().left(), plain->lineAt(0).naturalTextRect().left());
}

void TestExchange::emptyAndOverlongDatagramsLeaveNoTrace()
{
    LoopbackPeer peer;
    QVERIFY(peer.sendTo(m_port, ""));
    QVERIFY(peer.sendTo(m_port, std::string(8193, 'x')));
    QVERIFY(peer.sendTo(m_port, "after"));
    // All three come from one socket over loopback and are handled in order. Once the entry of the
    // last is there, the first two have been dealt with, and a count of one shows that they were
    // dropped.
    QTRY_COMPARE(peerEntries(*m_form).size(), 1);
    QCOMPARE(logText(), QStringLiteral("\nafter\n"));
}

void TestExchange::logLineRule()
{
    LoopbackPeer peer;
    peer.sendTo(m_port, "first");
    QTRY_VERIFY(logText().contains(QStringLiteral("first")));
    // The text lands on the second line because a new log starts with a blank one.
    QCOMPARE(m_form->receiveLog->document()->findBlockByNumber(1).text(), QStringLiteral("first"));

    click(m_form->clearLogButton);
    // Clearing leaves the log truly empty, without the blank first line, so the next text starts
    // at the very top.
    QCOMPARE(m_form->receiveLog->toPlainText(), QString());
    peer.sendTo(m_port, "after clear");
    QTRY_COMPARE(logText(), QStringLiteral("after clear\n"));

    // Text the user typed at the end is followed by a line break first.
    m_form->receiveLog->moveCursor(QTextCursor::End);
    QTest::keyClicks(m_form->receiveLog, QStringLiteral("typed"));
    peer.sendTo(m_port, "next");
    // On an empty last line the text is written first and a break after it. With "typed" standing
    // there, the break comes first and none follows, so the last line is again not empty and
    // "last" goes in the same way.
    QTRY_COMPARE(logText(), QStringLiteral("after clear\ntyped\nnext"));
    peer.sendTo(m_port, "last");
    QTRY_COMPARE(logText(), QStringLiteral("after clear\ntyped\nnext\nlast"));
}

void TestExchange::hexTickCountsPerDatagram()
{
    LoopbackPeer peer;
    peer.sendTo(m_port, "AB");
    // Wait for the first datagram before ticking, or it might be handled with the tick already
    // set.
    QTRY_COMPARE(peerEntries(*m_form).size(), 1);
    m_form->hexDisplayBox->setChecked(true);
    peer.sendTo(m_port, "AB");
    QTRY_COMPARE(peerEntries(*m_form).size(), 2);
    // The tick does not rewrite what is already logged: the same payload stands once as text and
    // once as hex.
    QCOMPARE(logText(), QStringLiteral("\nAB\n41 42 \n"));
}

void TestExchange::repeatedSenderGetsOneEntryPerDatagram()
{
    LoopbackPeer peer;
    for (const char *text : {"1", "2", "3"})
        peer.sendTo(m_port, text);
    // Entries are not merged by sender: the list grows with each datagram, which lets other tests
    // count datagrams by its size.
    QTRY_COMPARE(peerEntries(*m_form).size(), 3);
    const QString entry = QStringLiteral("127.0.0.1:%1").arg(peer.port());
    QCOMPARE(peerEntries(*m_form), QStringList({entry, entry, entry}));
    QCOMPARE(logText(), QStringLiteral("\n1\n2\n3\n"));
}

void TestExchange::logAndListSurviveStopAndStart()
{
    LoopbackPeer peer;
    peer.sendTo(m_port, "kept");
    QTRY_COMPARE(peerEntries(*m_form).size(), 1);
    click(m_form->stopButton);
    // The port is closed, so this datagram is lost, and its text must not turn up in the log after
    // the restart.
    peer.sendTo(m_port, "while closed");
    // The same port is asked for again, as the peer keeps sending to m_port.
    setText(m_form->localPortEdit, QString::number(m_port));
    click(m_form->startButton);
    peer.sendTo(m_port, "reopened");
    QTRY_COMPARE(peerEntries(*m_form).size(), 2);
    QCOMPARE(logText(), QStringLiteral("\nkept\nreopened\n"));
}

void TestExchange::pickingSenderFillsDestinationOnly()
{
    LoopbackPeer first;
    LoopbackPeer second;
    first.sendTo(m_port, "a");
    // Waiting between the two sends fixes the order of the rows: first is row 0, second is row 1.
    QTRY_COMPARE(peerEntries(*m_form).size(), 1);
    second.sendTo(m_port, "b");
    QTRY_COMPARE(peerEntries(*m_form).size(), 2);

    // The program's own changes to the list never count as a pick.
    QCOMPARE(m_form->peerAddressEdit->text(), QString());
    // A new entry must not select itself, or each arriving datagram would overwrite the
    // destination the user has typed.
    QCOMPARE(m_form->peerPortEdit->text(), QStringLiteral("8000"));

    // visualRect is in the viewport's coordinates, so the click goes to the viewport and not to
    // the list widget.
    const QRect row = m_form->peerList->visualRect(m_form->peerList->model()->index(1, 0));
    QTest::mouseClick(m_form->peerList->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(m_form->peerAddressEdit->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(m_form->peerPortEdit->text(), QString::number(second.port()));

    // Moving the selection by keyboard, here from row 1 to row 0, counts as a pick as well.
    QTest::keyClick(m_form->peerList, Qt::Key_Up);
    QCOMPARE(m_form->peerPortEdit->text(), QString::number(first.port()));
    // A pick only fills the boxes; the peer must not receive anything from it.
    QVERIFY(!first.receive(std::chrono::milliseconds(50)));

    // After the list is cleared the destination stays.
    click(m_form->clearPeersButton);
    QCOMPARE(peerEntries(*m_form), QStringList());
    QCOMPARE(m_form->peerPortEdit->text(), QString::number(first.port()));
    QVERIFY(m_form->peerList->selectionModel()->selectedRows().isEmpty());
}

// The list shows an IPv6 sender in brackets; a click puts the address
// itself into 对方IP, as a send takes it.
void TestExchange::pickingIpv6SenderFillsItsBareAddress()
{
    // Closed first, so that the next start opens the endpoint with IPv6 on. It gets a new port,
    // held in port below.
    click(m_form->stopButton);
    m_form->features().networkOptions.setIpv6(true);
    const std::uint16_t port = startOnSystemPort(*m_form);
    QVERIFY(port != 0);

    net::FileDescriptor sender(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in6 local{};
    local.sin6_family = AF_INET6;
    local.sin6_addr = in6addr_loopback;
    // A host without ::1 cannot run this test, which is no failure of the window. The port is left
    // at 0, so the system picks one.
    if (::bind(sender.get(), reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0)
        QSKIP("no IPv6 loopback here");
    sockaddr_in6 target = local;
    // The address and family are taken over from local; only the port differs, and it must be in
    // network byte order.
    target.sin6_port = htons(port);
    QVERIFY(::sendto(sender.get(), "six", 3, 0, reinterpret_cast<const sockaddr *>(&target),
                     sizeof target)
            == 3);
    // Asked for after the bind, since only then does the socket have the port the list will show.
    const QString senderPort = QString::number(net::localPort(sender.get()));
    QTRY_COMPARE(peerEntries(*m_form), QStringList{u"[::1]:"_s + senderPort});

    const QRect row = m_form->peerList->visualRect(m_form->peerList->model()->index(0, 0));
    QTest::mouseClick(m_form->peerList->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(m_form->peerAddressEdit->text(), u"::1"_s);
    QCOMPARE(m_form->peerPortEdit->text(), senderPort);
}

void TestExchange::clearButtons()
{
    LoopbackPeer peer;
    peer.sendTo(m_port, "x");
    QTRY_COMPARE(peerEntries(*m_form).size(), 1);
    // An address that no datagram came from, so that it is plain whether clearing the list touches
    // the box.
    setText(m_form->peerAddressEdit, QStringLiteral("10.0.0.5"));
    click(m_form->clearLogButton);
    QCOMPARE(logText(), QString());
    // Each button clears only its own side: the list outlives the clearing of the log.
    QCOMPARE(peerEntries(*m_form).size(), 1);
    click(m_form->clearPeersButton);
    QCOMPARE(peerEntries(*m_form).size(), 0);
    QCOMPARE(m_form->peerAddressEdit->text(), QStringLiteral("10.0.0.5"));
}

void TestExchange::twoWindowsTalk()
{
    auto other = makeForm();
    // Port 0 lets the system choose a free one, so the two windows cannot collide; the real number
    // is read back from the endpoint.
    setText(other->localPortEdit, QStringLiteral("0"));
    click(other->startButton);
    const std::uint16_t otherPort = other->features().endpoint.boundPort();

    m_form->sendBox->setPlainText(QStringLiteral("hello B"));
    sendFromWindow(QStringLiteral("127.0.0.1"), QString::number(otherPort));
    QTRY_COMPARE(peerEntries(*other).size(), 1);
    QCOMPARE(peerEntries(*other)[0], QStringLiteral("127.0.0.1:%1").arg(m_port));

    // The pick fills in the first window's address and port, and the click below answers it
    // without any typing.
    const QRect row = other->peerList->visualRect(other->peerList->model()->index(0, 0));
    QTest::mouseClick(other->peerList->viewport(), Qt::LeftButton, {}, row.center());
    other->sendBox->setPlainText(QStringLiteral("hello A"));
    click(other->sendButton);

    QTRY_COMPARE(peerEntries(*m_form).size(), 1);
    QCOMPARE(peerEntries(*m_form)[0], QStringLiteral("127.0.0.1:%1").arg(otherPort));
    // The log holds the answer only; the window's own "hello B" is not in it.
    QCOMPARE(logText(), QStringLiteral("\nhello A\n"));
}

void TestExchange::randomBinaryDatagramsAreAllShown()
{
    LoopbackPeer peer;
    // A fixed seed gives the same payloads on each run with a given standard library, so a failure
    // can be repeated.
    std::mt19937 random(20261216);
    // Between 1 and 8192 bytes, because empty and longer datagrams are dropped and the count below
    // would never be reached.
    std::uniform_int_distribution<int> size(1, 8192);
    // The distribution is over int, as the standard does not allow char types there; the value is
    // narrowed when stored.
    std::uniform_int_distribution<int> byte(0, 255);
    const int count = 300;
    for (int i = 0; i < count; ++i) {
        std::string payload(std::size_t(size(random)), '\0');
        for (char &b : payload)
            b = char(byte(random));
        // Text and hex display take turns, so random bytes go through both.
        m_form->hexDisplayBox->setChecked(i % 2 == 1);
        QVERIFY(peer.sendTo(m_port, payload));
        // A few at a time, so that the socket's queue never overflows.
        if (i % 20 == 19)
            QTRY_COMPARE(peerEntries(*m_form).size(), i + 1);
    }
    QTRY_COMPARE(peerEntries(*m_form).size(), count);
    // Each datagram makes at least one line, and line breaks within the random text add more, so
    // 300 datagrams and the blank first line come to more than 300 blocks.
    QVERIFY(m_form->receiveLog->document()->blockCount() > count);
}

TAMSEL_WINDOW_TEST_MAIN(TestExchange)

#include "tst_exchange.moc"
