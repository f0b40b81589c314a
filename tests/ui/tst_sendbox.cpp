// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/sendbox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

void paste(SendBox &box, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
}

// The longest block of the box's document, in characters.
int longestBlock(const SendBox &box)
{
    int longest = 0;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    return longest;
}

QString longLine(qsizetype size)
{
    QString line;
    line.reserve(size);
    for (qsizetype i = 0; i < size; ++i)
        line += QChar(u'a' + char16_t(i % 26));
    return line;
}

} // namespace

class TestSendBox : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_box = std::make_unique<SendBox>();
        m_box->resize(264, 300);
        m_box->show();
    }
    void cleanup() { m_box.reset(); }

    void keepsInsertedText_data();
    void keepsInsertedText();
    void separatorsShowAsStandIns();
    void typingAfterStandInIsPlain();
    void enterBreaksTheLine_data();
    void enterBreaksTheLine();
    void longTextIsHeldInPieces();
    void editingAtPieceCuts();
    void copyGivesExactText();
    void undoTakesBackOnePaste();

private:
    std::unique_ptr<SendBox> m_box;
};

void TestSendBox::keepsInsertedText_data()
{
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("plain") << u"hello"_s << u"hello"_s;
    QTest::newRow("no-break space") << u"a\u00A0b"_s << u"a\u00A0b"_s;
    QTest::newRow("ideographic space") << u"a\u3000b"_s << u"a\u3000b"_s;
    QTest::newRow("line separator") << u"a\u2028b"_s << u"a\u2028b"_s;
    QTest::newRow("paragraph separator") << u"a\u2029b"_s << u"a\u2029b"_s;
    QTest::newRow("frame markers") << u"\uFDD0a\uFDD1"_s << u"\uFDD0a\uFDD1"_s;
    QTest::newRow("stand-in glyphs typed as such") << u"\u21B5\u00B6\uFFFD"_s << u"\u21B5\u00B6\uFFFD"_s;
    QTest::newRow("tab and NUL") << u"a\tb"_s + QChar(0) << u"a\tb"_s + QChar(0);
    QTest::newRow("LF") << u"a\nb"_s << u"a\nb"_s;
    QTest::newRow("CR LF") << u"a\r\nb"_s << u"a\nb"_s;
    QTest::newRow("lone CR") << u"a\rb"_s << u"a\nb"_s;
    QTest::newRow("CR CR LF") << u"a\r\r\nb"_s << u"a\n\nb"_s;
    QTest::newRow("line breaks only") << u"\n\n"_s << u"\n\n"_s;
    QTest::newRow("beyond the BMP") << QString::fromUcs4(U"\U0001F600x") << QString::fromUcs4(U"\U0001F600x");
    const QString mixed =
        (longLine(5000) + u"\u2029\u00A0"_s + longLine(9000) + u"\n"_s).repeated(3);
    QTest::newRow("long lines with separators") << mixed << mixed;
    QTest::newRow("long line of emoji") << QString::fromUcs4(U"\U0001F600").repeated(7000) << QString::fromUcs4(U"\U0001F600").repeated(7000);
    const QString marks = u"e"_s + QString(9000, QChar(0x0301));
    QTest::newRow("long run of marks") << marks << marks;
    // clang-format on
}

void TestSendBox::keepsInsertedText()
{
    QFETCH(QString, inserted);
    QFETCH(QString, text);

    paste(*m_box, inserted);
    QCOMPARE(m_box->text(), text);

    m_box->setPlainText(inserted);
    QCOMPARE(m_box->text(), text);

    m_box->clear();
    m_box->insertPlainText(u"[]"_s);
    m_box->moveCursor(QTextCursor::PreviousCharacter);
    m_box->insertPlainText(inserted);
    QCOMPARE(m_box->text(), u"["_s + text + u"]"_s);
}

void TestSendBox::separatorsShowAsStandIns()
{
    m_box->setPlainText(u"a\u2028b\u2029c\nd"_s);
    QCOMPARE(m_box->document()->blockCount(), 1);
    QCOMPARE(m_box->document()->toRawText(), u"a\u21B5b\u00B6c\u2028d"_s);
}

void TestSendBox::typingAfterStandInIsPlain()
{
    paste(*m_box, u"\u2029"_s);
    QTest::keyClicks(m_box.get(), u"\u00B6x"_s);
    QCOMPARE(m_box->text(), u"\u2029\u00B6x"_s);
    QTextCursor cursor(m_box->document());
    cursor.setPosition(3);
    QCOMPARE(cursor.charFormat().underlineStyle(), QTextCharFormat::NoUnderline);

    // Typed over a selection that starts right after a stand-in, too.
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    m_box->setTextCursor(cursor);
    QTest::keyClicks(m_box.get(), u"¶"_s);
    QCOMPARE(m_box->text(), u" ¶"_s);
}

void TestSendBox::enterBreaksTheLine_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // clang-format off
    QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers();
    QTest::newRow("Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Shift+Return") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ShiftModifier);
    // clang-format on
}

void TestSendBox::enterBreaksTheLine()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    const QString line = longLine(3 * sendbox::PieceLength);
    m_box->setPlainText(line);
    // In the second piece (one place past the cut), then in the first.
    for (const int at : {sendbox::PieceLength + 11, 10}) {
        QTextCursor cursor(m_box->document());
        cursor.setPosition(at);
        m_box->setTextCursor(cursor);
        QTest::keyClick(m_box.get(), key, modifiers);
    }
    QString expected = line;
    expected.insert(sendbox::PieceLength + 10, u'\n');
    expected.insert(10, u'\n');
    QCOMPARE(m_box->text(), expected);
}

void TestSendBox::longTextIsHeldInPieces()
{
    const QString text = longLine(1024 * 1024);
    paste(*m_box, text);
    QCOMPARE(m_box->text(), text);
    QVERIFY(m_box->document()->blockCount() >= text.size() / sendbox::PieceLength);
    QVERIFY(longestBlock(*m_box) <= sendbox::PieceLength);

    // Pasting into the middle of a piece keeps the pieces short.
    QTextCursor middle(m_box->document());
    middle.setPosition(sendbox::PieceLength / 2);
    m_box->setTextCursor(middle);
    paste(*m_box, longLine(3 * sendbox::PieceLength));
    QVERIFY(longestBlock(*m_box) <= sendbox::PieceLength);
    QCOMPARE(m_box->text().size(), text.size() + 3 * sendbox::PieceLength);

    // Many short lines make few blocks.
    const QString lines = u"12345678\n"_s.repeated(100000);
    m_box->setPlainText(lines);
    QCOMPARE(m_box->text(), lines);
    QVERIFY(m_box->document()->blockCount() <= 2 * lines.size() / sendbox::PieceLength);
}

void TestSendBox::editingAtPieceCuts()
{
    const QString line = longLine(2 * sendbox::PieceLength);
    m_box->setPlainText(line);
    QCOMPARE(m_box->document()->blockCount(), 2);
    const int cut = m_box->document()->lastBlock().position(); // after the cut
    const int cutInText = cut - 1;

    QTextCursor cursor(m_box->document());
    cursor.setPosition(cut);
    m_box->setTextCursor(cursor);
    QTest::keyClick(m_box.get(), Qt::Key_Backspace);
    QString expected = line;
    expected.remove(cutInText - 1, 1);
    QCOMPARE(m_box->text(), expected);

    cursor = m_box->textCursor();
    cursor.setPosition(m_box->document()->firstBlock().length() - 1);
    m_box->setTextCursor(cursor);
    QTest::keyClick(m_box.get(), Qt::Key_Delete);
    expected.remove(cutInText - 1, 1);
    QCOMPARE(m_box->text(), expected);

    // A selection across the cut goes, and nothing else.
    cursor.setPosition(10);
    cursor.setPosition(m_box->document()->characterCount() - 11, QTextCursor::KeepAnchor);
    m_box->setTextCursor(cursor);
    QTest::keyClick(m_box.get(), Qt::Key_Delete);
    QCOMPARE(m_box->text(), expected.left(10) + expected.right(10));
}

void TestSendBox::copyGivesExactText()
{
    const QString text = u"x\u2029"_s + longLine(2 * sendbox::PieceLength) + u"\r\ny\u00A0"_s;
    m_box->setPlainText(text);
    m_box->selectAll();
    QTest::keyClick(m_box.get(), Qt::Key_C, Qt::ControlModifier);
    QString exact = text;
    exact.replace(u"\r\n"_s, u"\n"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), exact);

    QTextCursor part(m_box->document());
    part.setPosition(1);
    part.setPosition(5, QTextCursor::KeepAnchor);
    m_box->setTextCursor(part);
    QTest::keyClick(m_box.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), exact.mid(1, 4));
}

void TestSendBox::undoTakesBackOnePaste()
{
    QTest::keyClicks(m_box.get(), u"before"_s);
    paste(*m_box, longLine(3 * sendbox::PieceLength) + u"\u2029\n"_s);
    QTest::keyClick(m_box.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_box->text(), u"before"_s);
    QTest::keyClick(m_box.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_box->text(), u"before"_s + longLine(3 * sendbox::PieceLength) + u"\u2029\n"_s);
}

QTEST_MAIN(TestSendBox)

#include "tst_sendbox.moc"
