// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Huge pastes into the real window: how long it takes to answer its next
// event (and draw itself) after a paste of 1 MB and 5 MB into the send box, in
// three shapes of text, after one more key typed at the end of it, after
// deleting it all, and after 发送, which must end in the failure box at once. Exits non-zero when any of
// these takes more than a second.
//
// It also prints, without a goal, what a paste into an edit box (对方IP)
// costs, and what a log line made of one letter and thousands of combining
// marks costs to lay out as it arrives and as the log shows it.
//
// Runs headless (QT_QPA_PLATFORM=offscreen) or on a display, e.g. under
// xvfb-run.
#include "ui/application.h"
#include "ui/hexreadstop.h"
#include "ui/payloadtext.h"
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
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 GoalMs = 1000;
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

void report(const char *what, qint64 ms, bool hasGoal)
{
    const bool over = hasGoal && ms > GoalMs;
    missedGoal = missedGoal || over;
    std::printf("%-52s %7lld ms%s\n", what, static_cast<long long>(ms),
                hasGoal ? (over ? "  OVER 1 s" : "") : "  (no goal)");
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

// Milliseconds from a click on 发送 to the failure box, which it closes.
qint64 sendUntilFailureBox(TForm1 &form)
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
    QTest::mouseClick(form.Button3, Qt::LeftButton);
    return shownAfter < 0 ? clock.elapsed() : shownAfter;
}

void benchSendBox(TForm1 &form, const char *shape, QString (*make)(qsizetype), qsizetype size)
{
    const QString text = make(size);
    form.sndmemo->clear();
    answerAndDraw(form);
    char what[96];

    QElapsedTimer clock;
    clock.start();
    paste(form.sndmemo, text);
    answerAndDraw(form);
    std::snprintf(what, sizeof what, "send box: paste %lld MB, %s",
                  static_cast<long long>(size / MB), shape);
    report(what, clock.elapsed(), true);

    clock.restart();
    QTest::keyClick(form.sndmemo, Qt::Key_X);
    answerAndDraw(form);
    std::snprintf(what, sizeof what, "send box: one key more after %lld MB, %s",
                  static_cast<long long>(size / MB), shape);
    report(what, clock.elapsed(), true);

    if (form.sndmemo->text().size() != text.size() + 1) {
        std::printf("send box lost text: %lld of %lld characters\n",
                    static_cast<long long>(form.sndmemo->text().size()),
                    static_cast<long long>(text.size() + 1));
        missedGoal = true;
    }

    clock.restart();
    QTest::keyClick(form.sndmemo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.sndmemo, Qt::Key_Delete);
    answerAndDraw(form);
    std::snprintf(what, sizeof what, "send box: select all and delete %lld MB, %s",
                  static_cast<long long>(size / MB), shape);
    report(what, clock.elapsed(), true);
    paste(form.sndmemo, text);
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
void benchHexStop(TForm1 &form, bool hex, const char *shape, QString (*make)(qsizetype),
                  qsizetype size)
{
    auto *stop = form.findChild<HexReadStop *>();
    if (!stop)
        return;
    form.statistics.setShown(true);
    form.CheckBox1->setChecked(hex);
    form.sndmemo->setPlainText(make(size));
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
    form.CheckBox1->setChecked(false);
    form.statistics.setShown(false);
    form.sndmemo->clear();
}

void benchEditBox(TForm1 &form, qsizetype size)
{
    const QString text = words(size);
    form.rip->clear();
    answerAndDraw(form);
    QElapsedTimer clock;
    clock.start();
    paste(form.rip, text);
    answerAndDraw(form);
    char what[96];
    std::snprintf(what, sizeof what, "edit box: paste %lld MB", static_cast<long long>(size / MB));
    report(what, clock.elapsed(), false);
    clock.restart();
    QTest::keyClick(form.rip, Qt::Key_X);
    answerAndDraw(form);
    std::snprintf(what, sizeof what, "edit box: one key more after %lld MB",
                  static_cast<long long>(size / MB));
    report(what, clock.elapsed(), false);
    form.rip->setText(QStringLiteral("127.0.0.1"));
}

// Lays out a log of `count` lines of text in a box like the window's.
qint64 layOutLog(TForm1 &form, const QString &line, int count)
{
    QPlainTextEdit box;
    box.setFont(form.revmemo->font());
    box.resize(form.revmemo->size());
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

void benchMarks(TForm1 &form)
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

    form.rprt->setText(QStringLiteral("9"));
    form.rip->setText(QStringLiteral("127.0.0.1"));
    report("send 5 MB: until the failure box", sendUntilFailureBox(form), true);

    for (const qsizetype size : {1 * MB, 5 * MB})
        benchEditBox(form, size);
    benchMarks(form);

    std::printf(missedGoal ? "goal missed\n" : "all within 1 s\n");
    return missedGoal ? 1 : 0;
}
