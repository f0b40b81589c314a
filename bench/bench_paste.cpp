// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Huge pastes into the real window: how long it takes to answer its next
// event (and draw itself) after a paste of 1 MB and 5 MB into the send box, in
// three shapes of text, after one more key typed at the end of it, after
// deleting it all, and after 发送, which must end in the failure box at once. Exits non-zero when any of
// these takes more than a second.
//
// A paste of 5 MB into each of the four edit boxes and into the receive log,
// then a key typed and a cursor blink there, must each leave the window
// answering within 250 ms and the process under 250 MB.
//
// It also prints, without a goal, what loading the log's fonts costs at
// start, what the first lines of every script cost after it, and what a log
// line made of one letter and thousands of combining marks costs to lay out
// as it arrives and as the log shows it.
//
// Runs headless (QT_QPA_PLATFORM=offscreen) or on a display, e.g. under
// xvfb-run.
#include "ui/application.h"
#include "ui/logbox.h"
#include "core/loglineformat.h"
#include "ui/receivelog.h"
#include "ui/hexreadstop.h"
#include "core/payloadtext.h"
#include "ui/sendbox.h"
#include "countedform.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace {

constexpr qint64 GoalMs = 1000;
constexpr qint64 BoxGoalMs = 250;
constexpr qint64 GoalMB = 250;
constexpr qsizetype MB = 1024 * 1024;

bool missedGoal = false;

// Runs the event loop until a zero timer posted now has fired, then draws
// the window: the time the window needs to answer after what came before.
void answerAndDraw(QWidget &window)
{
    bool answered = false;
    QTimer::singleShot(0, &window, [&answered] { answered = true; });
    while (!answered)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    window.repaint();
}

void report(const char *what, qint64 ms, bool hasGoal, qint64 goal = GoalMs)
{
    const bool over = hasGoal && ms > goal;
    missedGoal = missedGoal || over;
    std::printf("%-52s %7lld ms%s\n", what, static_cast<long long>(ms),
                hasGoal ? (over ? (goal == GoalMs ? "  OVER 1 s" : "  OVER 250 ms") : "")
                        : "  (no goal)");
    std::fflush(stdout);
}

QString oneLine(qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = QChar(u'a' + char16_t(i % 26));
    return text;
}

QString words(qsizetype size)
{
    QString text = oneLine(size);
    for (qsizetype i = 7; i < size; i += 8)
        text[i] = u' ';
    return text;
}

QString shortLines(qsizetype size)
{
    QString text = oneLine(size);
    for (qsizetype i = 15; i < size; i += 16)
        text[i] = u'\n';
    return text;
}

void paste(QWidget *target, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
}

// The text waits on the clipboard, as another program put it there.
void pasteFromClipboard(QWidget *target)
{
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
}

// Milliseconds from a click on 发送 to the failure box, which it closes.
qint64 sendUntilFailureBox(CountedForm &form)
{
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && shownAfter < 0) {
            shownAfter = clock.elapsed();
            box->done(QMessageBox::Ok);
        }
    });
    watch.start(1);
    clock.start();
    QTest::mouseClick(form.sendButton, Qt::LeftButton);
    return shownAfter < 0 ? clock.elapsed() : shownAfter;
}

void benchSendBox(CountedForm &form, const char *shape, QString (*make)(qsizetype), qsizetype size)
{
    const QString text = make(size);
    form.sendBox->clear();
    answerAndDraw(form);
    char what[96];

    QElapsedTimer clock;
    clock.start();
    paste(form.sendBox, text);
    answerAndDraw(form);
    std::snprintf(what, sizeof what, "send box: paste %lld MB, %s",
                  static_cast<long long>(size / MB), shape);
    report(what, clock.elapsed(), true);

    clock.restart();
    QTest::keyClick(form.sendBox, Qt::Key_X);
    answerAndDraw(form);
    std::snprintf(what, sizeof what, "send box: one key more after %lld MB, %s",
                  static_cast<long long>(size / MB), shape);
    report(what, clock.elapsed(), true);

    if (form.sendBox->text().size() != text.size() + 1) {
        std::printf("send box lost text: %lld of %lld characters\n",
                    static_cast<long long>(form.sendBox->text().size()),
                    static_cast<long long>(text.size() + 1));
        missedGoal = true;
    }

    clock.restart();
    QTest::keyClick(form.sendBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.sendBox, Qt::Key_Delete);
    answerAndDraw(form);
    std::snprintf(what, sizeof what, "send box: select all and delete %lld MB, %s",
                  static_cast<long long>(size / MB), shape);
    report(what, clock.elapsed(), true);
    paste(form.sendBox, text);
}

QString hexPairs(qsizetype size)
{
    QString text = oneLine(size);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = i % 3 == 2 ? u' ' : u'A';
    return text;
}

// With the statistics shown, the work done a moment after the last edit:
// the bytes the next send carries, and with 16进制发送 ticked where hex
// reading stops and its mark.
void benchHexStop(CountedForm &form, bool hex, const char *shape, QString (*make)(qsizetype),
                  qsizetype size)
{
    auto *stop = form.findChild<HexReadStop *>();
    if (!stop)
        return;
    form.features().statistics.setShown(true);
    form.hexSendBox->setChecked(hex);
    form.sendBox->setPlainText(make(size));
    answerAndDraw(form);
    // The longest turn of the event loop until it is worked out.
    qint64 longest = 0;
    QElapsedTimer clock;
    clock.start();
    stop->update();
    longest = clock.restart();
    while (!stop->settled()) {
        answerAndDraw(form);
        longest = std::max(longest, clock.restart());
    }
    answerAndDraw(form);
    longest = std::max(longest, clock.elapsed());
    char what[96];
    std::snprintf(what, sizeof what, "send box: %s count, %lld MB %s, longest turn",
                  hex ? "hex stop and" : "text", static_cast<long long>(size / MB), shape);
    report(what, longest, true);
    form.hexSendBox->setChecked(false);
    form.features().statistics.setShown(false);
    form.sendBox->clear();
}

qint64 residentMB()
{
    FILE *statm = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return qint64(resident) * sysconf(_SC_PAGESIZE) / MB;
}

void reportBox(const char *box, const char *step, qint64 ms)
{
    const qint64 mb = residentMB();
    const bool over = ms > BoxGoalMs || mb > GoalMB;
    missedGoal = missedGoal || over;
    char what[96];
    std::snprintf(what, sizeof what, "%s: %s", box, step);
    std::printf("%-52s %7lld ms %5lld MB%s\n", what, static_cast<long long>(ms),
                static_cast<long long>(mb), over ? "  OVER 250 ms or 250 MB" : "");
    std::fflush(stdout);
}

// A paste of 5 MB into a box, one key typed after it, and a blink of the
// cursor (a repaint of the box).
void benchBox(CountedForm &form, QWidget *box, const char *name)
{
    QGuiApplication::clipboard()->setText(words(5 * MB));
    box->setFocus();
    answerAndDraw(form);
    QElapsedTimer clock;
    clock.start();
    pasteFromClipboard(box);
    answerAndDraw(form);
    reportBox(name, "paste 5 MB", clock.elapsed());
    clock.restart();
    QTest::keyClick(box, Qt::Key_X);
    answerAndDraw(form);
    reportBox(name, "one key more", clock.elapsed());
    clock.restart();
    auto *area = qobject_cast<QAbstractScrollArea *>(box);
    (area ? area->viewport() : box)->repaint();
    reportBox(name, "a cursor blink", clock.elapsed());
}

void benchBoxes(CountedForm &form)
{
    const std::pair<QWidget *, const char *> boxes[] = {{form.peerAddressEdit, "对方IP"},
                                                        {form.peerPortEdit, "对方端口"},
                                                        {form.localAddressEdit, "本地IP"},
                                                        {form.localPortEdit, "本地端口"},
                                                        {form.receiveLog, "receive log"}};
    for (const auto &[box, name] : boxes)
        benchBox(form, box, name);
    for (QLineEdit *edit :
         {form.peerAddressEdit, form.peerPortEdit, form.localAddressEdit, form.localPortEdit})
        edit->clear();
    form.receiveLog->clear();
}

// Lays out a log of `count` lines of text in a box like the window's.
qint64 layOutLog(CountedForm &form, const QString &line, int count)
{
    QPlainTextEdit box;
    box.setFont(form.receiveLog->font());
    box.resize(form.receiveLog->size());
    box.show();
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << line;
    QElapsedTimer clock;
    clock.start();
    box.setPlainText(lines.join(QLatin1Char('\n')));
    box.moveCursor(QTextCursor::End);
    answerAndDraw(box);
    return clock.elapsed();
}

// Entries of 8192 characters with an arrival time, three lines and two marks
// each, as a flood of long text datagrams brings them.
QList<LogEntry> floodEntries(int count)
{
    QList<LogEntry> entries;
    for (int i = 0; i < count; ++i) {
        const QString line = QStringLiteral("12:34:56.789012 ") + words(2720) + u'\n'
            + LogLineFormat::ContinuationMark + QStringLiteral("<0xFF>") + words(2720) + u'\n'
            + LogLineFormat::ContinuationMark + words(2700) + QStringLiteral("<U+200B>");
        entries.append({line, true, false, {{2741, 6}, {line.size() - 8, 8}}});
    }
    return entries;
}

// Writes 20 batches of the log's size into box and draws it after each; the
// longest batch.
qint64 longestWrite(QPlainTextEdit &box, bool styled)
{
    ReceiveLog log(&box);
    const QList<LogEntry> entries = floodEntries(int(ReceiveLog::BatchCharacters / 8192));
    qint64 longest = 0;
    for (int batch = 0; batch < 20; ++batch) {
        QElapsedTimer clock;
        clock.start();
        for (const LogEntry &entry : entries)
            styled ? log.append(entry) : log.append(entry.text);
        log.flush();
        answerAndDraw(box);
        longest = std::max(longest, clock.elapsed());
    }
    return longest;
}

// The same batches in a box that lays out all it holds, each line with a
// hanging indent.
qint64 longestFullLayoutWrite(CountedForm &form)
{
    QTextEdit box;
    box.setFont(form.receiveLog->font());
    box.resize(form.receiveLog->size());
    box.show();
    QTextBlockFormat hanging;
    const qreal indent = box.fontMetrics().horizontalAdvance(LogLineFormat::ContinuationMark);
    hanging.setLeftMargin(indent);
    hanging.setTextIndent(-indent);
    QStringList lines;
    for (const LogEntry &entry : floodEntries(int(ReceiveLog::BatchCharacters / 8192)))
        lines << entry.text;
    const QString batchText = lines.join(u'\n') + u'\n';
    qint64 longest = 0;
    for (int batch = 0; batch < 20; ++batch) {
        QElapsedTimer clock;
        clock.start();
        QTextCursor end(box.document());
        end.movePosition(QTextCursor::End);
        const int from = end.position();
        end.insertText(batchText);
        end.setPosition(from);
        end.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        end.setBlockFormat(hanging);
        answerAndDraw(box);
        longest = std::max(longest, clock.elapsed());
    }
    return longest;
}

// What drawing the log's lines as it does costs under a flood of long text
// datagrams: batches of 256 KB, against the plain box it replaced and a box
// that lays out everything (block indents).
void benchLogWrites(CountedForm &form)
{
    QPlainTextEdit plain;
    plain.setFont(form.receiveLog->font());
    plain.resize(form.receiveLog->size());
    plain.show();
    report("log flood: 256 KB batch, plain box and text", longestWrite(plain, false), false);
    LogBox box;
    box.setFont(form.receiveLog->font());
    box.resize(form.receiveLog->size());
    box.show();
    report("log flood: 256 KB batch, indents, marks", longestWrite(box, true), true, BoxGoalMs);
    report("log flood: 256 KB batch, full layout (QTextEdit)", longestFullLayoutWrite(form), false);
}

// The first lines of every script the log may show, after the fonts were
// loaded at start.
void benchScripts(CountedForm &form)
{
    report("log: 50 lines of every script, after the warm-up",
           layOutLog(form, LogFonts::everyScript(1000).join(QString()), 50), false);
}

void benchMarks(CountedForm &form)
{
    // The largest datagram the log takes: one letter and 4095 combining marks.
    const QString received = u'a' + QString(4095, QChar(0x0301));
    const QString shown = logText(received.toUtf8(), PayloadForm::Text);
    const int datagrams = 50;
    char what[96];
    std::snprintf(what, sizeof what, "log: %d lines of a letter and 4095 marks, as received",
                  datagrams);
    report(what, layOutLog(form, received, datagrams), false);
    std::snprintf(what, sizeof what, "log: the same lines as shown (%d marks each)",
                  MostMarksShown);
    report(what, layOutLog(form, shown, datagrams), false);
}

} // namespace

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    {
        // What the window's start spends on loading the log's fonts.
        LogBox box;
        QFont font = box.font();
        font.setFamilies(LogFonts::textFamilies(font.families()));
        box.setFont(font);
        report("start: loading the log's fonts", box.warmFonts(), false);
        // What Qt spends the first time a line holds each other script.
        LogFonts firstLines;
        qint64 longest = 0;
        qint64 total = 0;
        for (const QString &script : LogFonts::everyScript(1)) {
            const qint64 ms = firstLines.warm(font, script);
            longest = std::max(longest, ms);
            total += ms;
        }
        report("first line of every other script, all scripts", total, false);
        report("first line of every other script, longest script", longest, true, BoxGoalMs);
    }
    CountedForm form;
    if (!QTest::qWaitForWindowExposed(&form))
        return 2;

    for (const qsizetype size : {1 * MB, 5 * MB}) {
        benchSendBox(form, "one line", oneLine, size);
        benchSendBox(form, "words", words, size);
        benchSendBox(form, "short lines", shortLines, size);
    }

    for (const bool hex : {true, false}) {
        benchHexStop(form, hex, "hex pairs", hexPairs, 5 * MB);
        benchHexStop(form, hex, "words", words, 5 * MB);
    }

    form.peerPortEdit->setText(QStringLiteral("9"));
    form.peerAddressEdit->setText(QStringLiteral("127.0.0.1"));
    report("send 5 MB: until the failure box", sendUntilFailureBox(form), true);

    benchBoxes(form);
    benchLogWrites(form);
    benchScripts(form);
    benchMarks(form);

    std::printf(missedGoal ? "goal missed\n" : "all within their goals\n");
    return missedGoal ? 1 : 0;
}
