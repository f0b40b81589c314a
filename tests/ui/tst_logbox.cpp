// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "windowtestmain.h"
#include "core/bidiisolates.h"
#include "ui/logbox.h"
#include "ui/loglayout.h"
#include "core/loglineformat.h"
#include "core/logsaver.h"
#include "ui/pastecap.h"
#include "ui/receivelog.h"

#include "net/socketaddress.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>

namespace {

// U+2067 opens a right-to-left isolate and U+2069 closes it. Both are invisible, so the expected
// texts below spell them by name.
const QString Isolate = QStringLiteral("\u2067");
const QString PopIsolate = QStringLiteral("\u2069");
const QString Prefix = QStringLiteral("12:34:56.789012 ");

// A log box as narrow as the window's, shown, with its log.
struct Fixture
{
    Fixture()
    {
        box.resize(262, 266);
        box.show();
    }

    // A plain text document lays its blocks out when they are needed. Asking for the bounding
    // rectangle forces that for this block; without it the layout could still have no rows. The
    // returned layout belongs to the block and must not be kept once the document changes.
    const QTextLayout *laidOut(int blockNumber)
    {
        const QTextBlock block = box.document()->findBlockByNumber(blockNumber);
        box.document()->documentLayout()->blockBoundingRect(block);
        return block.layout();
    }

    // Where each row of a line starts, from the box's left edge.
    QList<qreal> rowStarts(int blockNumber)
    {
        const QTextLayout *layout = laidOut(blockNumber);
        QList<qreal> starts;
        // Rows are placed a document margin in from the left, so subtracting it makes a row at the
        // edge start at 0.
        for (int row = 0; row < layout->lineCount(); ++row)
            starts << layout->lineAt(row).x() - box.document()->documentMargin();
        return starts;
    }

    // The position counts UTF-16 units within the block. The row holding it is found first, so the
    // result is right for wrapped lines too.
    qreal xOf(int blockNumber, qsizetype position)
    {
        const QTextLayout *layout = laidOut(blockNumber);
        return layout->lineForTextPosition(int(position)).cursorToX(int(position));
    }

    // Declared before log, which is given its address: the box is built first and destroyed last.
    LogBox box;
    ReceiveLog log{&box};
};

// Sends a given body through the real line format, so prefixes, continuation marks and shifted
// marks come from the code under test. The marks are positions in the body alone; the payload is
// empty and ignored. The lambdas capture by reference, which holds because the entry is made
// before this returns.
LogEntry entryOf(const QString &body, const MarkSpans &marks, bool prefixed)
{
    LogLineFormat format;
    if (prefixed)
        format.addPrefix([](const LogRecord &) { return Prefix; });
    format.setBody(
        LogLineFormat::MarkedBody([&](const QByteArray &, PayloadForm, MarkSpans *found) {
            *found = marks;
            return body;
        }));
    const net::SocketAddress peer;
    return format.entry(LogRecord{LogRecord::Direction::Received, {}, peer, {}}, PayloadForm::Text);
}

LogEntry dumpOf(const QByteArray &payload, bool prefixed)
{
    LogLineFormat format;
    if (prefixed)
        format.addPrefix([](const LogRecord &) { return Prefix; });
    format.setDump([] { return true; });
    const net::SocketAddress peer;
    // The record's view points at the caller's bytes without copying them; the payload outlives
    // the call that reads it.
    return format.entry(LogRecord{LogRecord::Direction::Received,
                                  std::string_view(payload.constData(), payload.size()),
                                  peer,
                                  {}},
                        PayloadForm::Text);
}

// Each word takes five characters with its space, so 60 of them make 300 characters with a place
// to break after each.
QString words(int count)
{
    return QStringLiteral("word ").repeated(count);
}

} // namespace

// The tests of the log append entries, call flush() so that the box receives them, and then read
// the document's blocks and layouts. Nothing is compared by pixels of a picture.
class TestLogBox : public QObject
{
    Q_OBJECT

private slots:
    void onlyADatagramsFirstRowStartsAtTheEdge_data()
    {
        QTest::addColumn<bool>("prefixed");
        QTest::newRow("prefix shown") << true;
        QTest::newRow("no prefix") << false;
    }

    void onlyADatagramsFirstRowStartsAtTheEdge()
    {
        QFETCH(bool, prefixed);
        Fixture fixture;
        // The line break makes two blocks of 300 characters, each far wider than the 262-pixel
        // box, so both wrap into several rows.
        fixture.log.append(entryOf(words(60) + u'\n' + words(60), {}, prefixed));
        fixture.log.flush();

        // With a prefix, rows after the first are indented by the width of the continuation mark,
        // so they stand under the text of a further line; without one, they start at the edge.
        const qreal indent = prefixed
            ? fixture.box.fontMetrics().horizontalAdvance(LogLineFormat::ContinuationMark)
            : 0.0;
        for (int line : {0, 1}) {
            const QList<qreal> starts = fixture.rowStarts(line);
            QVERIFY2(starts.size() > 2, qPrintable(QString::number(starts.size())));
            QCOMPARE(starts.first(), 0.0);
            // A difference below one pixel is allowed, since the indent may have been rounded.
            for (qsizetype row = 1; row < starts.size(); ++row)
                QVERIFY(qAbs(starts[row] - indent) < 1);
        }
        if (prefixed)
            QVERIFY(fixture.box.document()->findBlockByNumber(1).text().startsWith(
                LogLineFormat::ContinuationMark));
    }

    void dumpColumnsLineUp_data()
    {
        QTest::addColumn<bool>("prefixed");
        QTest::newRow("prefix shown") << true;
        QTest::newRow("no prefix") << false;
    }

    void dumpColumnsLineUp()
    {
        QFETCH(bool, prefixed);
        Fixture fixture;
        // At 16 bytes a line, these 35 bytes make two full lines and one of 3, which lines up only
        // if it is padded. None of the bytes is itself a bar.
        const LogEntry entry =
            dumpOf(QByteArray(16, '\xAA') + QByteArray(16, '\x11') + QByteArray("GET"), prefixed);
        QVERIFY(entry.dumped);
        fixture.log.append(entry);
        fixture.log.flush();

        // With a prefix, the first block holds the prefix and the dump starts in the next one.
        const int first = prefixed ? 1 : 0;
        const QTextDocument *document = fixture.box.document();
        const qsizetype bar = document->findBlockByNumber(first).text().indexOf(u'|');
        QVERIFY(bar > 0);
        const qreal x = fixture.xOf(first, bar);
        for (int line : {first + 1, first + 2}) {
            QCOMPARE(document->findBlockByNumber(line).text().indexOf(u'|'), bar);
            // The same place in the text is not enough: glyphs of unequal width would still push
            // the bar sideways, so its pixel position is compared as well.
            QCOMPARE(fixture.xOf(line, bar), x);
        }
    }

    // The dump's font is sized as the box is first shown so that a whole
    // line fits it, after a continuation mark too; a dump line never wraps,
    // and a narrower box scrolls sideways.
    void dumpLinesFitAndNeverWrap_data()
    {
        QTest::addColumn<bool>("prefixed");
        QTest::newRow("prefix shown") << true;
        QTest::newRow("no prefix") << false;
    }

    void dumpLinesFitAndNeverWrap()
    {
        QFETCH(bool, prefixed);
        Fixture fixture;
        // Wide enough for whole lines at a legible size below the box's.
        fixture.box.resize(480, 266);
        // The fixture already showed the box at 262 pixels and so fitted the font to that; the new
        // width needs a fitting of its own.
        fixture.box.fitDumpLines(fixture.box.viewport()->width());
        // A size strictly below the box's font and not under the smallest one shows that it was
        // worked out from the width.
        QVERIFY(fixture.box.dumpPointSize() < fixture.box.font().pointSizeF());
        QVERIFY(fixture.box.dumpPointSize() >= LogBox::SmallestDumpPointSize);
        fixture.log.append(dumpOf(QByteArray(40, '\x7e'), prefixed));
        fixture.log.flush();
        const int first = prefixed ? 1 : 0;
        // The text's natural width leaves out the document's margin on either side, so both are
        // added before comparing with the viewport.
        const qreal margins = 2 * fixture.box.document()->documentMargin();
        for (int line = first; line < first + 3; ++line) {
            const QTextLayout *layout = fixture.laidOut(line);
            QCOMPARE(layout->lineCount(), 1);
            QVERIFY(layout->lineAt(0).naturalTextWidth() + margins
                    <= fixture.box.viewport()->width());
        }
        QVERIFY(!fixture.box.horizontalScrollBar()->isVisible());

        // The font is not fitted again for the narrower box, so the lines keep their width and
        // have to scroll.
        fixture.box.resize(150, 266);
        for (int line = first; line < first + 3; ++line)
            QCOMPARE(fixture.laidOut(line)->lineCount(), 1);
        // Scroll bars are updated through the event loop, so these checks wait and do not read the
        // values at once.
        QTRY_VERIFY(fixture.box.horizontalScrollBar()->maximum() > 0);
        QTRY_VERIFY(fixture.box.horizontalScrollBar()->isVisible());

        // Emptied, the log is as wide as the box again.
        fixture.log.clear();
        QTRY_COMPARE(fixture.box.horizontalScrollBar()->maximum(), 0);
    }

    void dumpStaysLegibleInANarrowBox()
    {
        Fixture fixture;
        // No dump line fits 100 pixels at a readable size, so the fitting stops at its lower
        // bound.
        fixture.box.fitDumpLines(100);
        QCOMPARE(fixture.box.dumpPointSize(), LogBox::SmallestDumpPointSize);
    }

    void marksMoveWithTheirText_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("prefixed");

        // clang-format off
        QTest::newRow("one line") << "a<U+200B>b<0xFF>" << false;
        QTest::newRow("one line, prefix shown") << "a<U+200B>b<0xFF>" << true;
        QTest::newRow("further lines, prefix shown") << "a<NUL>\nb\n<0xFE>c<0xFF>" << true;
        QTest::newRow("right-to-left around marks") << "\u05d0<0xFF>\u05d1 <U+202E>\u05d2" << true;
        // clang-format on
    }

    void marksMoveWithTheirText()
    {
        QFETCH(QString, body);
        QFETCH(bool, prefixed);
        MarkSpans marks;
        // Takes the marks from the angle brackets. In "a<U+200B>b<0xFF>" the first runs from 1 to
        // 8 and gives {1, 8}, the second from 10 to 15 and gives {10, 6}.
        for (qsizetype at = body.indexOf(u'<'); at >= 0; at = body.indexOf(u'<', at + 1))
            marks.append({at, body.indexOf(u'>', at) - at + 1});

        const LogEntry entry = entryOf(body, marks, prefixed);
        QCOMPARE(entry.marks.size(), marks.size());
        // The prefix, continuation marks and isolates may shift a mark, but the text it covers has
        // to stay the same.
        for (qsizetype i = 0; i < marks.size(); ++i)
            QCOMPARE(entry.text.mid(entry.marks[i].start, entry.marks[i].length),
                     body.mid(marks[i].start, marks[i].length));

        Fixture fixture;
        fixture.log.append(entry);
        fixture.log.flush();
        const QColor text = fixture.box.palette().color(QPalette::Text);
        QStringList drawn;
        for (QTextBlock block = fixture.box.document()->firstBlock(); block.isValid();
             block = block.next()) {
            fixture.box.document()->documentLayout()->blockBoundingRect(block);
            for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
                QVERIFY(range.format.foreground().color() != text);
                drawn << block.text().mid(range.start, range.length);
            }
        }
        QStringList expected;
        for (const MarkSpan &mark : marks)
            expected << body.mid(mark.start, mark.length);
        // Comparing whole lists in document order also catches a range drawn twice, split in two
        // or coloured outside a mark.
        QCOMPARE(drawn, expected);
    }

    void rightToLeftRunsAreIsolated_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        const QString alef = QStringLiteral("\u05d0");
        const QString shalom = QStringLiteral("\u05e9\u05dc\u05d5\u05dd");
        const QString arabic = QStringLiteral("\u0645\u0631\u062d\u0628\u0627");
        const QString point = QStringLiteral("\u05b8");
        // clang-format off
        QTest::newRow("left to right only") << "abc 127.0.0.1 9999" << "abc 127.0.0.1 9999";
        QTest::newRow("letter before numbers") << alef + " 127.0.0.1 9999" << Isolate + alef + PopIsolate + " 127.0.0.1 9999";
        // A space between two right-to-left words stays inside one isolate, while the space before
        // a number, as in the row above, stays outside.
        QTest::newRow("words and a space") << shalom + ' ' + shalom + ": 5" << Isolate + shalom + ' ' + shalom + PopIsolate + ": 5";
        QTest::newRow("arabic between digits") << "1 " + arabic + " 2" << "1 " + Isolate + arabic + PopIsolate + " 2";
        QTest::newRow("combining point stays") << alef + point + " x" << Isolate + alef + point + PopIsolate + " x";
        // An isolate ends with its line, so the second line opens one of its own.
        QTest::newRow("two runs, two lines") << alef + "\n" + alef << Isolate + alef + PopIsolate + "\n" + Isolate + alef + PopIsolate;
        // clang-format on
    }

    void rightToLeftRunsAreIsolated()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(isolateRightToLeft(text), shown);
        // Taking the isolates out has to give back the exact text, as copying and saving must not
        // change what was received.
        QCOMPARE(withoutIsolates(shown), text);
    }

    void numbersBesideRightToLeftKeepTheirPlaces()
    {
        Fixture fixture;
        const QString payload = QStringLiteral("\u05d0 127.0.0.1 9999");
        fixture.log.append(entryOf(payload, {}, true));
        fixture.log.flush();
        // The line also holds the prefix and possibly isolates, so the places are searched for and
        // not counted.
        const QString line = fixture.box.document()->firstBlock().text();
        // Reordered, the line would read "9999 127.0.0.1" and the letter last.
        const qreal letter = fixture.xOf(0, line.indexOf(u'\u05d0'));
        const qreal address = fixture.xOf(0, line.indexOf(QStringLiteral("127")));
        const qreal port = fixture.xOf(0, line.indexOf(QStringLiteral("9999")));
        QVERIFY(letter < address);
        QVERIFY(address < port);

        fixture.box.selectAll();
        fixture.box.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), Prefix + payload + u'\n');

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("log.txt"));
        LogSaver([&] { return fixture.box.document()->toRawText(); }).save(path);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // toRawText() separates blocks with U+2029, so newlines in the file show that the saver
        // converted them. The leading newline in the comparison shows that the entry starts on a
        // line of its own.
        QVERIFY(QString::fromUtf8(saved.readAll()).endsWith(u'\n' + Prefix + payload + u'\n'));
    }

    void viewAndSelectionStayWhenOldLinesAreCut_data()
    {
        QTest::addColumn<int>("selectedLine");
        QTest::addColumn<bool>("selectionKept");
        QTest::newRow("selection in the kept text") << 15001 << true;
        QTest::newRow("selection in the cut text") << 10 << false;
    }

    void viewAndSelectionStayWhenOldLinesAreCut()
    {
        QFETCH(int, selectedLine);
        QFETCH(bool, selectionKept);
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.box));
        const auto lineText = [](int i) { return QStringLiteral("line %1 ").arg(i) + words(20); };
        // Stops 100 lines short of twice KeptLines; the 200 lines added later pass that mark by
        // 100 and make the log cut its oldest part.
        const int written = 2 * int(ReceiveLog::KeptLines) - 100;
        for (int i = 0; i < written; ++i) {
            fixture.log.append(entryOf(lineText(i), {}, true));
            if (i % 1000 == 999)
                fixture.log.flush();
        }
        fixture.log.flush();
        QCoreApplication::processEvents();
        // The user selected a line, scrolled through the older lines, so
        // they are laid out, each in several rows, and stopped on the second
        // row of one.
        QTextDocument *document = fixture.box.document();
        QTextCursor selection(document->findBlockByNumber(selectedLine));
        selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        fixture.box.setTextCursor(selection);
        const QString selected = fixture.box.textCursor().selectedText();
        for (int line = 0; line < written / 2 + 100; ++line)
            fixture.laidOut(line);
        fixture.laidOut(15000);
        const QTextBlock read = document->findBlockByNumber(15000);
        QVERIFY(read.lineCount() > 2);
        // The scroll bar of a plain text edit counts rows, not pixels, so one more than the
        // block's first row puts its second row on top.
        fixture.box.verticalScrollBar()->setValue(read.firstLineNumber() + 1);
        QCoreApplication::processEvents();
        QCOMPARE(fixture.box.firstVisibleBlock().text(), Prefix + lineText(15000));

        for (int i = written; i < written + 200; ++i)
            fixture.log.append(entryOf(lineText(i), {}, true));
        fixture.log.flush();
        QCoreApplication::processEvents();

        // Fewer blocks than before, although 200 lines were added, proves that the cut took place.
        QVERIFY(document->blockCount() < written);
        QCOMPARE(fixture.box.firstVisibleBlock().text(), Prefix + lineText(15000));
        const QTextBlock top = fixture.box.firstVisibleBlock();
        // The cut gives the block a new first row number, so the bar's value has to change with it
        // for the same row to stay on top.
        QCOMPARE(fixture.box.verticalScrollBar()->value(), top.firstLineNumber() + 1);
        QCOMPARE(fixture.box.textCursor().selectedText(), selectionKept ? selected : QString());
    }

    void pasteKeepsAtMostItsCap()
    {
        Fixture fixture;
        QGuiApplication::clipboard()->setText(QString(LogBox::MostPasted + 1000, u'x'));
        fixture.box.paste();
        // characterCount() includes the final paragraph separator, so an empty document counts 1;
        // that one is taken off.
        QCOMPARE(fixture.box.document()->characterCount() - 1, LogBox::MostPasted);
    }

    void editBoxPasteKeepsWhatFits_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        // clang-format off
        QTest::newRow("key, empty box") << false << "" << "0123456789";
        // The selection covers "cdefgh", so "ab" stays and leaves room for 8 of the 10 characters:
        // "01234567" is pasted and "89ABCDEF" dropped.
        QTest::newRow("key, text selected") << false << "abcdefgh" << "ab01234567";
        QTest::newRow("menu, empty box") << true << "" << "0123456789";
        // clang-format on
    }

    void editBoxPasteKeepsWhatFits()
    {
        QFETCH(bool, byMenu);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QLineEdit edit(before);
        edit.setMaxLength(10);
        if (!before.isEmpty())
            edit.setSelection(2, int(before.size()) - 2);
        PasteCap cap;
        cap.watch(&edit);
        QGuiApplication::clipboard()->setText(QStringLiteral("0123456789ABCDEF"));
        if (byMenu) {
            std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
            // The standard menu is a new object each time, so it is capped on its own, apart from
            // the edit box that the cap watches for key presses.
            PasteCap::capMenu(menu.get(), &edit);
            const QList<QAction *> actions = menu->actions();
            const QString key =
                QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
            // Finds the entry by the shortcut after its tab, because the words before it depend on
            // the interface language.
            const auto paste = std::find_if(actions.begin(), actions.end(), [&](QAction *action) {
                return action->text().endsWith(u'\t' + key);
            });
            QVERIFY(paste != actions.end());
            (*paste)->trigger();
        } else {
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(edit.text(), after);
    }

    void fontsAreWarmedWithEveryScript()
    {
        const QString sample = LogFonts::everyScript(1000).join(QString());
        QVERIFY(sample.contains(QStringLiteral("\u0710"))); // Syriac
        QVERIFY(sample.contains(QStringLiteral("\u0780"))); // Thaana
        QVERIFY(LogFonts::neededScripts().contains(QStringLiteral("\u21b3")));
        const QStringList families = LogFonts::textFamilies({QStringLiteral("MS Sans Serif")});
        // Qt tries the families of a font in order, so the given one has to stay in front and
        // later ones serve characters it lacks.
        QCOMPARE(families.first(), QStringLiteral("MS Sans Serif"));
        QVERIFY(!LogFonts::dumpFamilies().isEmpty());
    }
};

TAMSEL_WINDOW_TEST_MAIN(TestLogBox)

#include "tst_logbox.moc"
