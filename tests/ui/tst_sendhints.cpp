// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// What the window tells about the next send and the endpoint, through the
// real window: where hex reading stops, the bytes the next send carries, and
// the local port box's tip.
#include "windowtestmain.h"
#include "formfixture.h"
#include "loopback.h"

#include "ui/hexreadstop.h"
#include "core/payloadtext.h"

#include <QHelpEvent>

using namespace testing;

namespace {

// Fills the send box of a real window and reads back the strike-out marks and the byte note that
// result, then does the same with the port tip as the endpoint opens and closes. Marks and notes
// come by way of the event loop, so the tests wait for them with QTRY macros before they look
// closer. The note shows while the statistics are shown, so a test that counts bytes switches
// these on first. marks() and portTip() hide how the two kinds of hints are fetched.
QList<QTextEdit::ExtraSelection> marks(const SendBox &box)
{
    QList<QTextEdit::ExtraSelection> tagged;
    // A text edit has one list of extra selections for all its users. The tag's presence, whatever
    // its value, tells the marks of hex reading from the rest.
    for (const QTextEdit::ExtraSelection &selection : box.extraSelections())
        if (selection.format.hasProperty(hexread::SelectionTag))
            tagged << selection;
    return tagged;
}

// The tip is asked for as a hovering mouse would. sendEvent returns after the event is handled, so
// a tip filled in on demand is current when toolTip() is read.
QString portTip(TestWindow &form)
{
    QHelpEvent ask(QEvent::ToolTip, QPoint(2, 2), form.localPortEdit->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(form.localPortEdit, &ask);
    return form.localPortEdit->toolTip();
}

} // namespace

class TestSendHints : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_form = makeForm();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    // Runs after each data row as well, so ticks, texts and an open endpoint don't carry over into
    // the next row.
    void cleanup() { m_form.reset(); }

    void hexReadingStops_data();
    void hexReadingStops();
    void othersMarksStay();
    void textFormCountsItsBytes();
    void fieldsMarkAndCount_data();
    void fieldsMarkAndCount();
    void portTipShowsTheRealEndpoint();

private:
    std::unique_ptr<TestWindow> m_form;
};

void TestSendHints::hexReadingStops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unread");

    // The 5000 digits make 2500 whole pairs, so reading stops at index 5000, beyond the first 4096
    // characters.
    const QString past4096 = QString(5000, QLatin1Char('a')) + QStringLiteral("zz 41");
    // clang-format off
    QTest::newRow("line break") << "41 42\n43 44" << "\n43 44";
    // The 0 is a digit but its partner x is not, so the unread part starts at the 0 and covers
    // everything.
    QTest::newRow("0x prefix") << "0x41 0x42" << "0x41 0x42";
    QTest::newRow("commas") << "41,42,43" << ",42,43";
    // A digit left without a partner at the very end is not marked, unlike one followed by a wrong
    // character.
    QTest::newRow("lone last digit") << "414" << "";
    // Blanks may part the two digits of a byte: "4 1" is read as one. The next pair fails at x,
    // and the mark goes back to its first digit.
    QTest::newRow("spaced digits") << "4 1 4x 5" << "4x 5";
    QTest::newRow("all read") << "ab cd EF" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("not ASCII") << "41 温度" << "温度";
    QTest::newRow("stand-in") << QStringLiteral("41\u2029 42") << QStringLiteral("\u2029 42");
    QTest::newRow("past a piece") << past4096 << "zz 41";
    // clang-format on
}

void TestSendHints::hexReadingStops()
{
    QFETCH(QString, text);
    QFETCH(QString, unread);
    m_form->features().statistics.setShown(true);
    m_form->hexSendBox->setChecked(true);
    m_form->sendBox->setPlainText(text);
    // The expected size comes from encoding the same text, so the rows need to give the unread
    // part alone.
    const QByteArray sent = sendPayload(text, PayloadForm::Hex);
    const QString note = QStringLiteral("下次发送 %1 字节").arg(sent.size());
    QTRY_VERIFY(m_form->features().statistics.figures().notes.contains(note));

    // Read without another wait: the marks have to be in place once the note shows the new count.
    const QList<QTextEdit::ExtraSelection> tagged = marks(*m_form->sendBox);
    if (unread.isEmpty()) {
        QVERIFY(tagged.isEmpty());
    } else {
        QCOMPARE(tagged.size(), 1);
        QVERIFY(tagged[0].format.fontStrikeOut());
        const QTextDocument &document = *m_form->sendBox->document();
        QCOMPARE(sendbox::exactText(document, tagged[0].cursor.selectionStart(),
                                    tagged[0].cursor.selectionEnd()),
                 unread);
    }
    // Unticked, nothing is marked.
    m_form->hexSendBox->setChecked(false);
    QTRY_VERIFY(marks(*m_form->sendBox).isEmpty());
}

void TestSendHints::othersMarksStay()
{
    QTextEdit::ExtraSelection other;
    other.cursor = QTextCursor(m_form->sendBox->document());
    other.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    // setExtraSelections replaces the whole list, so the foreign wave underline survives the later
    // updates if the marking code carries it over. With "41 zz" the list then holds two entries,
    // and one again after unticking.
    m_form->sendBox->setExtraSelections({other});
    m_form->hexSendBox->setChecked(true);
    m_form->sendBox->setPlainText(QStringLiteral("41 zz"));
    QTRY_COMPARE(marks(*m_form->sendBox).size(), 1);
    QCOMPARE(m_form->sendBox->extraSelections().size(), 2);
    m_form->hexSendBox->setChecked(false);
    QTRY_COMPARE(m_form->sendBox->extraSelections().size(), 1);
    QCOMPARE(m_form->sendBox->extraSelections()[0].format.underlineStyle(),
             QTextCharFormat::WaveUnderline);
}

// Through the encoder's rule, whatever it is.
void TestSendHints::textFormCountsItsBytes()
{
    m_form->features().statistics.setShown(true);
    // Ten bytes: three for each of the two Chinese characters in UTF-8, two for the line break and
    // two for the digits.
    m_form->sendBox->setPlainText(QStringLiteral("温度\n25"));
    QTRY_VERIFY(
        m_form->features().statistics.figures().notes.contains(QStringLiteral("下次发送 10 字节")));
    // Gathered over several turns of the event loop: every line break counts.
    QString large;
    for (int line = 0; large.size() < 600000; ++line)
        large += QStringLiteral("温度 %1 ").arg(line).repeated(9) + QLatin1Char('\n');
    m_form->sendBox->setPlainText(large);
    const QByteArray payload = sendPayload(large, PayloadForm::Text);
    QTRY_VERIFY(m_form->features().statistics.figures().notes.contains(
        QStringLiteral("下次发送 %1 字节").arg(payload.size())));

    // This rule gives two zero bytes per character, so "abc" must count as 6. A count made without
    // asking the encoder would miss that.
    m_form->features().payloadEncoder.setRule(
        [](const QString &text, PayloadForm) { return QByteArray(text.size() * 2, '\0'); });
    m_form->sendBox->setPlainText(QStringLiteral("abc"));
    QTRY_VERIFY(
        m_form->features().statistics.figures().notes.contains(QStringLiteral("下次发送 6 字节")));
    m_form->features().statistics.setShown(false);
    QVERIFY(!m_form->features().statistics.figures().notes.join(' ').contains(
        QStringLiteral("下次发送")));
}

// The hex template makes 11 bytes: one for 01, four for the sequence number, two for the quoted
// text and four for the checksum. A malformed row is marked from the faulty spot to the end, even
// where valid text follows.
void TestSendHints::fieldsMarkAndCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asHex");
    QTest::addColumn<QString>("unread");
    QTest::addColumn<int>("bytes"); // -1: no count
    // clang-format off
    QTest::newRow("hex template") << "01 {seq:4} \"ab\" {crc32}" << true << "" << 11;
    QTest::newRow("hex malformed") << "01 {seq:4} zz 02" << true << "zz 02" << -1;
    // The count can be stated beforehand because the time text has the same length at any moment.
    QTest::newRow("text with fields") << "t={time:text}\n" << false << "" << 28;
    QTest::newRow("text malformed") << "a{b} c" << false << "{b} c" << -1;
    // clang-format on
}

// With 字段 the box is read as a send reads it.
void TestSendHints::fieldsMarkAndCount()
{
    QFETCH(QString, text);
    QFETCH(bool, asHex);
    QFETCH(QString, unread);
    QFETCH(int, bytes);
    m_form->features().statistics.setShown(true);
    m_form->hexSendBox->setChecked(asHex);
    m_form->sendBox->setPlainText(text);
    // Switched on after the text is set, so the choice alone has to bring about a new reading.
    m_form->features().fieldsChoice.setOn(true);
    const QString count = QStringLiteral("下次发送 %1 字节").arg(bytes);
    if (bytes >= 0)
        QTRY_VERIFY(m_form->features().statistics.figures().notes.contains(count));
    // Also the point to wait for in malformed rows: once the mark is there, the text has been read
    // with fields, and a count still shown would be stale.
    QTRY_COMPARE(marks(*m_form->sendBox).size(), unread.isEmpty() ? 0 : 1);
    if (bytes < 0)
        QVERIFY(!m_form->features().statistics.figures().notes.join(u'|').contains(
            QStringLiteral("下次发送")));
    const QList<QTextEdit::ExtraSelection> tagged = marks(*m_form->sendBox);
    if (!unread.isEmpty())
        QCOMPARE(sendbox::exactText(*m_form->sendBox->document(), tagged[0].cursor.selectionStart(),
                                    tagged[0].cursor.selectionEnd()),
                 unread);
    // A count is no send.
    const FieldsChoice &fields = m_form->features().fieldsChoice;
    // Asked twice on purpose: a preview that used up a sequence number would give 1 the second
    // time.
    QCOMPARE(fields.preview(QStringLiteral("{seq:1}"), PayloadForm::Hex), QByteArray(1, '\0'));
    QCOMPARE(fields.preview(QStringLiteral("{seq:1}"), PayloadForm::Hex), QByteArray(1, '\0'));
}

void TestSendHints::portTipShowsTheRealEndpoint()
{
    QVERIFY(portTip(*m_form).isEmpty());
    const std::uint16_t port = freePort();
    m_form->localPortEdit->setText(QString::number(port));
    click(m_form->startButton);
    QVERIFY(m_form->features().endpoint.Active());
    // The port box already tells this port, so the tip has nothing to add.
    QVERIFY(portTip(*m_form).isEmpty());
    click(m_form->stopButton);

    // Here the system picks the port, which the box can't tell, so the tip must. Zero would mean
    // that the start failed.
    const std::uint16_t chosen = startOnSystemPort(*m_form);
    QVERIFY(chosen != 0);
    QCOMPARE(portTip(*m_form), QStringLiteral("本地 0.0.0.0:%1").arg(chosen));
    click(m_form->stopButton);
    QVERIFY(portTip(*m_form).isEmpty());

    // A send opens the endpoint; its port says nothing of the box's.
    const LoopbackPeer peer;
    m_form->peerAddressEdit->setText(QStringLiteral("127.0.0.1"));
    m_form->peerPortEdit->setText(QString::number(peer.port()));
    m_form->sendBox->setPlainText(QStringLiteral("x"));
    m_form->localPortEdit->setText(QString::number(port));
    click(m_form->sendButton);
    QVERIFY(m_form->features().endpoint.Active());
    QVERIFY(peer.receive());
    QCOMPARE(portTip(*m_form),
             QStringLiteral("本地 0.0.0.0:%1").arg(m_form->features().endpoint.boundPort()));
}

TAMSEL_WINDOW_TEST_MAIN(TestSendHints)
#include "tst_sendhints.moc"
