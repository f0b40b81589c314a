// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// What the window tells of a failure and of a refused destination, and the
// times its sent lines carry.

#include "windowtestmain.h"

#include "boxwatcher.h"
#include "formfixture.h"
#include "echothread.h"
#include "loopback.h"

#include "core/replyrules.h"
#include "net/filedescriptor.h"
#include "ui/statisticsstrip.h"
#include "ui/textdialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

using namespace testing;
using namespace Qt::StringLiterals;

namespace {

QString systemCause(int error)
{
    return u"Socket Error # %1: %2"_s.arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
}

QAction *actionNamed(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Rules that name a match no rule has.
QString rulesWithUnknownMatch()
{
    QJsonObject top = QJsonDocument::fromJson(replyRulesJson(ReplyRules::echo())).object();
    QJsonArray rules = top[u"rules"_s].toArray();
    QJsonObject rule = rules[0].toObject();
    rule[u"match"_s] = u"hexprefix"_s;
    rules[0] = rule;
    top[u"rules"_s] = rules;
    return QString::fromUtf8(QJsonDocument(top).toJson());
}

} // namespace

class TestFailureReasons : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_form = makeForm();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup() { m_form.reset(); }

    void failureBoxTellsTheCause_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("informativeText");
        QTest::newRow("broadcast while 允许广播 is off")
            << u"broadcast"_s << systemCause(EACCES) + u"\n允许广播未开启"_s;
        QTest::newRow("local port taken")
            << u"port taken"_s << systemCause(EADDRINUSE) + u"\n本地端口已被占用：请换一个端口"_s;
        QTest::newRow("unreadable destination port") << u"port text"_s << u"not an integer"_s;
        QTest::newRow("rules dialog") << u"rules"_s << uR"(rule 1: match: unknown "hexprefix")"_s;
    }

    void failureBoxTellsTheCause()
    {
        QFETCH(QString, failure);
        QFETCH(QString, informativeText);
        BoxWatcher boxes;
        if (failure == u"broadcast"_s) {
            QVERIFY(startOnSystemPort(*m_form) != 0);
            send(u"127.255.255.255"_s, QString::number(freePort()));
        } else if (failure == u"port taken"_s) {
            const net::FileDescriptor taken = net::openBoundUdpSocket(0);
            setText(m_form->localPortEdit, QString::number(net::localPort(taken.get())));
            click(m_form->startButton);
        } else if (failure == u"port text"_s) {
            send(u"127.0.0.1"_s, u"eight"_s);
        } else {
            editRules(rulesWithUnknownMatch(), boxes);
        }
        QTRY_COMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, u"操作失败！"_s);
        QCOMPARE(boxes.seen[0].informativeText, informativeText);
        QCOMPARE(boxes.seen[0].buttons, QStringList{u"OK"_s});
    }

    // With 显示发送 on, a send to a port where nobody listens shows its line,
    // and the strip counts it.
    void refusedDestinationShowsAndCounts()
    {
        FeatureSet &features = m_form->features();
        features.sentLines.setShown(true);
        features.statistics.setShown(true);
        QVERIFY(startOnSystemPort(*m_form) != 0);
        const std::uint16_t closed = freePort();
        BoxWatcher boxes;
        send(u"127.0.0.1"_s, QString::number(closed));
        const QString refusedLine = u"✕ 127.0.0.1:%1 端口不可达"_s.arg(closed);
        QTRY_VERIFY(logLines().contains(refusedLine));
        QCOMPARE(features.statistics.figures().counters.refused, 1u);
        QTRY_VERIFY(m_form->statisticsStrip->receivedLabel()->text().contains(u"被拒绝 1"_s));
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(features.statistics.figures().counters.sendFailures, 0u);
    }

    // A reply never shows earlier than the sent line of what it answers.
    void sentLinesAreStampedBeforeTheSend()
    {
        FeatureSet &features = m_form->features();
        features.sentLines.setShown(true);
        features.arrivalTimes.setShown(true);
        QVERIFY(startOnSystemPort(*m_form) != 0);
        EchoThread echo;
        constexpr int exchanges = 300;
        int echoed = 0;
        connect(&features.endpoint, &UdpEndpoint::received, this, [&] { ++echoed; });
        for (int i = 0; i < exchanges; ++i) {
            const std::string payload = "n" + std::to_string(i);
            features.endpoint.send("127.0.0.1", echo.port(), payload);
            QTRY_COMPARE(echoed, i + 1);
        }
        // "HH:MM:SS.uuuuuu → 127.0.0.1:PORT nI" then "HH:MM:SS.uuuuuu ← nI"
        static const QRegularExpression line(uR"(^(\d\d:\d\d:\d\d\.\d{6}) (→ \S+|←) (n\d+)$)"_s);
        QHash<QString, QString> sentAt;
        int compared = 0;
        for (const QString &text : logLines()) {
            const QRegularExpressionMatch match = line.match(text);
            if (!match.hasMatch())
                continue;
            const QString payload = match.captured(3);
            if (match.captured(2) != u"←"_s) {
                sentAt[payload] = match.captured(1);
                continue;
            }
            QVERIFY2(sentAt.contains(payload), qPrintable(text));
            QVERIFY2(sentAt[payload] <= match.captured(1),
                     qPrintable(sentAt[payload] + u" after "_s + text));
            ++compared;
        }
        QCOMPARE(compared, exchanges);
    }

private:
    QStringList logLines()
    {
        m_form->showReceived();
        return m_form->receiveLog->toPlainText().split(u'\n');
    }

    void send(const QString &host, const QString &port)
    {
        setText(m_form->peerAddressEdit, host);
        setText(m_form->peerPortEdit, port);
        click(m_form->sendButton);
    }

    // 自动应答… with text typed into its editor; the editor that opens again
    // once the failure box has been seen is closed.
    void editRules(const QString &text, const BoxWatcher &boxes)
    {
        bool typed = false;
        QTimer editor;
        connect(&editor, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<TextDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (!typed) {
                typed = true;
                dialog->edit()->setPlainText(text);
                dialog->accept();
            } else if (!boxes.seen.isEmpty()) {
                dialog->reject();
            }
        });
        editor.start(5);
        std::unique_ptr<QMenu> menu(m_form->makeMenu(MenuHost::Settings));
        actionNamed(*menu, u"自动应答…"_s)->trigger();
    }

    std::unique_ptr<TestWindow> m_form;
};

TAMSEL_WINDOW_TEST_MAIN(TestFailureReasons)

#include "tst_failurereasons.moc"
