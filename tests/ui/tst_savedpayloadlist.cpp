// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// 常用数据 in the window: the list beside the send box is hidden until its
// entry shows it; a double-click or Ctrl+N sends, a sequence plays in order;
// import and export through their dialogs give back the file; a send that
// cannot be made tells why and sends nothing.
#include "windowtestmain.h"
#include "boxwatcher.h"
#include "formfixture.h"
#include "loopback.h"

#include "core/savedpayloads.h"
#include "ui/savedpayloadlist.h"
#include "ui/windowstart.h"

#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>

using namespace testing;
using namespace Qt::StringLiterals;

namespace {

QAction *actionNamed(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction *inner = actionNamed(*action->menu(), text))
                return inner;
    }
    return nullptr;
}

void pickFromSendBoxMenu(TestWindow &form, const QString &text)
{
    std::unique_ptr<QMenu> menu(form.makeMenu(MenuHost::SendBox));
    QAction *action = actionNamed(*menu, text);
    QVERIFY2(action, qPrintable(text));
    action->trigger();
}

// Answers the next file dialog with path.
void answerFileDialog(const QString &path)
{
    QTimer::singleShot(0, [path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    });
}

SavedPayload textPayload(const QString &name, const QString &data)
{
    return {name, SavedPayload::Kind::Text, data, false, std::nullopt};
}

SavedPayloads fivePayloadsAndASequence()
{
    SavedPayloads saved;
    for (int i = 1; i <= 4; ++i)
        saved.payloads << textPayload(u"p%1"_s.arg(i), u"payload %1"_s.arg(i));
    saved.payloads << SavedPayload{u"fields"_s, SavedPayload::Kind::Hex, u"{seq:3}"_s, true,
                                   std::nullopt};
    saved.sequences << PayloadSequence{u"order"_s, {{u"p3"_s, 0}, {u"p1"_s, 10}, {u"p2"_s, 0}}, 2};
    return saved;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList received(const LoopbackPeer &peer)
{
    QStringList payloads;
    while (const std::optional<Received> got = peer.receive(300ms))
        payloads << QString::fromStdString(got->data);
    return payloads;
}

} // namespace

class TestSavedPayloadList : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(u"payloads.json"_s);
        writeSavedPayloadsFile(m_path, fivePayloadsAndASequence());
        m_form = makeForm();
        m_list = m_form->findChild<SavedPayloadList *>(u"SavedPayloads"_s);
        QVERIFY(m_list);
        m_form->features().savedSends.setPath(m_path);
        QVERIFY(startOnSystemPort(*m_form) != 0);
        setText(m_form->peerAddressEdit, u"127.0.0.1"_s);
        setText(m_form->peerPortEdit, QString::number(m_peer.port()));
    }

    void cleanup()
    {
        m_form.reset();
        while (m_peer.receive(0ms)) { }
    }

    // The window looks as it always did until 常用数据 is ticked.
    void hiddenUntilShown()
    {
        const QRect sendBox = m_form->sendBox->geometry();
        QVERIFY(!m_list->isVisible());
        pickFromSendBoxMenu(*m_form, u"常用数据"_s);
        QVERIFY(m_list->isVisible());
        QCOMPARE(m_list->count(), 6);
        QCOMPARE(m_list->item(0)->text(), u"p1"_s);
        QCOMPARE(m_list->item(5)->text(), u"▶ order"_s);
        QTRY_VERIFY(m_form->sendBox->width() < sendBox.width());
        if (qEnvironmentVariableIsSet("TAMSEL_SCREENSHOT"))
            m_form->grab().save(qEnvironmentVariable("TAMSEL_SCREENSHOT"));
        pickFromSendBoxMenu(*m_form, u"常用数据"_s);
        QVERIFY(!m_list->isVisible());
        QTRY_COMPARE(m_form->sendBox->geometry(), sendBox);
    }

    void ctrlNumberSendsTheNth_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("Ctrl+1") << 1;
        QTest::newRow("Ctrl+4") << 4;
    }

    void ctrlNumberSendsTheNth()
    {
        QFETCH(int, number);
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTest::keyClick(m_form->sendBox, Qt::Key(Qt::Key_0 + number), Qt::ControlModifier);
        QVERIFY(!m_peer.receive(100ms));
        m_form->features().savedSends.setShown(true);
        QTest::keyClick(m_form->sendBox, Qt::Key(Qt::Key_0 + number), Qt::ControlModifier);
        QCOMPARE(received(m_peer), QStringList{u"payload %1"_s.arg(number)});
    }

    void doubleClickSends_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("a payload") << 1 << QStringList{u"payload 2"_s};
        QTest::newRow("a sequence, in order")
            << 5 << QStringList{u"payload 3"_s, u"payload 1"_s, u"payload 2"_s,
                                u"payload 3"_s, u"payload 1"_s, u"payload 2"_s};
    }

    void doubleClickSends()
    {
        QFETCH(int, row);
        QFETCH(QStringList, sent);
        m_form->features().savedSends.setShown(true);
        doubleClick(row);
        QTRY_VERIFY(!m_form->features().savedSends.playing());
        QCOMPARE(received(m_peer), sent);
    }

    // The failure box says why, and nothing goes out.
    void failureTellsItsCause()
    {
        m_form->features().savedSends.setShown(true);
        const std::uint64_t sent = m_form->features().endpoint.counters().sent;
        BoxWatcher boxes;
        doubleClick(4);
        QTRY_COMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.at(0).text, u"操作失败！"_s);
        QCOMPARE(boxes.seen.at(0).informativeText,
                 u"at character 1: {seq:3}: the width must be 1, 2, 4 or 8"_s);
        QCOMPARE(m_form->features().endpoint.counters().sent, sent);
    }

    // Exported and imported again through the menu's dialogs: the same file.
    void importExportRoundTrip()
    {
        SavedPayloads other;
        other.payloads << SavedPayload{u"imported"_s, SavedPayload::Kind::Hex, u"0A 0B"_s, false,
                                       Destination{u"127.0.0.1"_s, m_peer.port()}};
        const QString importPath = m_dir.filePath(u"import.json"_s);
        writeSavedPayloadsFile(importPath, other);
        answerFileDialog(importPath);
        pickFromSendBoxMenu(*m_form, u"导入常用数据…"_s);
        QCOMPARE(m_form->features().savedSends.payloads(), other);
        QCOMPARE(contentOf(m_path), contentOf(importPath));

        const QString exportPath = m_dir.filePath(u"export.json"_s);
        answerFileDialog(exportPath);
        pickFromSendBoxMenu(*m_form, u"导出常用数据…"_s);
        QCOMPARE(contentOf(exportPath), contentOf(importPath));
    }

    void sendBoxKeptUnderAName()
    {
        m_form->sendBox->setPlainText(u"01 02"_s);
        m_form->hexSendBox->setChecked(true);
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setTextValue(u"kept"_s);
            dialog->accept();
        });
        pickFromSendBoxMenu(*m_form, u"存为常用数据…"_s);
        const SavedPayloads saved = readSavedPayloadsFile(m_path);
        QCOMPARE(
            saved.payloads.constLast(),
            (SavedPayload{u"kept"_s, SavedPayload::Kind::Hex, u"01 02"_s, false, std::nullopt}));
        m_form->features().savedSends.setShown(true);
        QCOMPARE(m_list->item(5)->text(), u"kept"_s);
    }

    // --payloads and --send-saved: the file taken, the payload sent at start.
    void sentAtStart()
    {
        SavedPayloads other;
        other.payloads << textPayload(u"at start"_s, u"started"_s);
        const QString path = m_dir.filePath(u"start.json"_s);
        writeSavedPayloadsFile(path, other);
        StartOptions options;
        options.destination = Destination{u"127.0.0.1"_s, m_peer.port()};
        options.payloadsFile = path;
        options.sendSaved = u"at start"_s;
        applyStartOptions(options, *m_form);
        QCOMPARE(m_form->features().savedSends.path(), path);
        QCOMPARE(received(m_peer), QStringList{u"started"_s});
    }

    void stopEndsASequence()
    {
        SavedPayloads endless;
        endless.payloads << textPayload(u"beat"_s, u"beat"_s);
        endless.sequences << PayloadSequence{u"endless"_s, {{u"beat"_s, 20}}, 0};
        writeSavedPayloadsFile(m_path, endless);
        m_form->features().savedSends.setPath(m_path);
        m_form->features().savedSends.send(u"endless"_s);
        int beats = 0;
        QTRY_VERIFY((beats += m_peer.receive(0ms) ? 1 : 0) >= 2);
        click(m_form->stopButton);
        QVERIFY(!m_form->features().savedSends.playing());
        while (m_peer.receive(0ms)) { }
        QTest::qWait(100);
        QVERIFY(!m_peer.receive(0ms));
    }

private:
    // Once the list is laid out beside the send box.
    void doubleClick(int row)
    {
        QTRY_VERIFY(m_list->viewport()->rect().contains(m_list->visualItemRect(m_list->item(row))));
        const QRect item = m_list->visualItemRect(m_list->item(row));
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, item.center());
        QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, item.center());
    }

    QTemporaryDir m_dir;
    QString m_path;
    LoopbackPeer m_peer;
    std::unique_ptr<TestWindow> m_form;
    SavedPayloadList *m_list = nullptr;
};

TAMSEL_WINDOW_TEST_MAIN(TestSavedPayloadList)

#include "tst_savedpayloadlist.moc"
