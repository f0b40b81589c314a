// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "windowtestmain.h"
#include "boxwatcher.h"
#include "formfixture.h"
#include "ui/messageboxes.h"
#include "ui/screenfit.h"
#include "ui/sendbox.h"

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>

#include <limits>
#include <memory>

namespace {

// Builds a successful answer: error code 0, no error text, and the addresses in the order given.
// In the calls the outer braces make the vector, the next pair one address and the inner pair its
// four bytes. An empty list is allowed and gives code 0 with nothing found.
net::LookupResult lookupOf(std::vector<net::Ipv4Address> addresses)
{
    return {std::move(addresses), 0, {}, {}};
}

// The lookup is injected so that a test decides which local address the window gets without
// touching the network. Callers never call show() on the new form; they go straight on to waiting
// until it appears.
std::unique_ptr<TestWindow> shownForm(net::HostLookup lookup)
{
    return std::make_unique<TestWindow>(std::move(lookup));
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one and
// each data row, so controlsAtStart() opens a fresh window for every one of its 28 rows. A slot
// ending in _data supplies rows to the test of the same name. Tests may therefore close, resize or
// type into m_form freely. Tests that need another lookup answer, or must count or watch from the
// first moment, build their own form beside it.
class TestForm : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_form = shownForm([](const std::string &) { return lookupOf({{{192, 168, 0, 5}}}); });
        // Keyboard focus goes only to the active window, so the tests that use focusWidget()
        // depend on this wait. Being exposed would not be enough for them.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTRY_VERIFY(!m_form->lookingUpLocalAddress());
    }
    // Destroys the window before the next init(). Assignment alone would build the new form first
    // and delete the old one after it, leaving two windows competing for activation.
    void cleanup() { m_form.reset(); }

    void controlsAtStart_data();
    void controlsAtStart();
    void windowAtStart();
    void tabOrderAndFocus();
    void resizingKeepsStripsAndRightParts();
    void splitterMovesWidthBetweenGroups();
    void localAddressIsFirstOfLookupAndAskedOnce();
    void failedLocalAddressShowsErrorBoxAndWindowOpens();
    void failureBox();
    void uncaughtExceptionReachesErrorBoxAndProgramGoesOn();
    void exitClosesWindow();
    void accessibleNames_data();
    void accessibleNames();
    void everyActionFromKeyboard();

private:
    // Owned here and replaced for each run, so pointers to its child controls must not be kept
    // from one test to the next.
    std::unique_ptr<TestWindow> m_form;
};

void TestForm::controlsAtStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry"); // null for aligned controls
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    // A default QRect is null, which tells controlsAtStart() to skip the geometry check. Aligned
    // controls get their size from the layout, and windowAtStart() checks many of them against
    // their group instead.
    const QRect aligned;
    // clang-format off
    QTest::newRow("GroupBox1") << "GroupBox1" << "QGroupBox" << "Form1" << aligned << "参数设置" << true;
    QTest::newRow("rip") << "rip" << "QLineEdit" << "GroupBox1" << QRect(88, 24, 140, 21) << "" << true;
    QTest::newRow("StaticText1") << "StaticText1" << "QLabel" << "GroupBox1" << QRect(24, 24, 38, 17) << "对方IP" << true;
    QTest::newRow("StaticText2") << "StaticText2" << "QLabel" << "GroupBox1" << QRect(24, 48, 52, 17) << "对方端口" << true;
    QTest::newRow("rprt") << "rprt" << "QLineEdit" << "GroupBox1" << QRect(88, 48, 140, 21) << "8000" << true;
    QTest::newRow("StaticText3") << "StaticText3" << "QLabel" << "GroupBox1" << QRect(280, 24, 38, 17) << "本地IP" << true;
    QTest::newRow("StaticText4") << "StaticText4" << "QLabel" << "GroupBox1" << QRect(280, 48, 52, 17) << "本地端口" << true;
    QTest::newRow("locip") << "locip" << "QLineEdit" << "GroupBox1" << QRect(344, 24, 140, 21) << "192.168.0.5" << true;
    QTest::newRow("locprt") << "locprt" << "QLineEdit" << "GroupBox1" << QRect(344, 48, 140, 21) << "8000" << true;
    QTest::newRow("Button1") << "Button1" << "QPushButton" << "GroupBox1" << QRect(504, 32, 75, 25) << "启动" << true;
    QTest::newRow("Button6") << "Button6" << "QPushButton" << "GroupBox1" << QRect(592, 32, 75, 25) << "停止" << true;
    QTest::newRow("GroupBox2") << "GroupBox2" << "QGroupBox" << "Splitter1" << aligned << "发送数据" << true;
    QTest::newRow("sndmemo") << "sndmemo" << "SendBox" << "GroupBox2" << aligned << "" << true;
    QTest::newRow("Panel2") << "Panel2" << "QWidget" << "GroupBox2" << aligned << "" << true;
    QTest::newRow("Button3") << "Button3" << "QPushButton" << "Panel2" << QRect(160, 8, 75, 25) << "发送" << true;
    QTest::newRow("CheckBox1") << "CheckBox1" << "QCheckBox" << "Panel2" << QRect(24, 16, 89, 17) << "16进制发送" << true;
    QTest::newRow("Panel1") << "Panel1" << "QWidget" << "Form1" << aligned << "" << true;
    // The only row that expects a disabled control.
    QTest::newRow("Label1") << "Label1" << "QLabel" << "Panel1" << QRect(288, 24, 150, 13) << "Power By: tamseludp.org" << false;
    QTest::newRow("Button2") << "Button2" << "QPushButton" << "Panel1" << QRect(568, 8, 75, 25) << "退出" << true;
    QTest::newRow("StaticText5") << "StaticText5" << "QLabel" << "Panel1" << QRect(24, 8, 112, 17) << "服务器和客户端通用" << true;
    QTest::newRow("GroupBox3") << "GroupBox3" << "QGroupBox" << "Splitter1" << aligned << "接收数据" << true;
    // The log starts with a single line break, not empty, so its text must compare equal to "\n".
    QTest::newRow("revmemo") << "revmemo" << "LogBox" << "GroupBox3" << aligned << "\n" << true;
    QTest::newRow("Panel3") << "Panel3" << "QWidget" << "GroupBox3" << aligned << "" << true;
    QTest::newRow("Button4") << "Button4" << "QPushButton" << "Panel3" << QRect(64, 8, 75, 25) << "清空" << true;
    QTest::newRow("Button5") << "Button5" << "QPushButton" << "Panel3" << QRect(296, 8, 75, 25) << "清空" << true;
    QTest::newRow("CheckBox2") << "CheckBox2" << "QCheckBox" << "Panel3" << QRect(160, 16, 89, 17) << "16进制显示" << true;
    // A list view has no text of its own that the test reads, so the empty string here says
    // nothing about its entries; windowAtStart() checks that the model has no rows.
    QTest::newRow("ListBox1") << "ListBox1" << "QListView" << "GroupBox3" << aligned << "" << true;
    QTest::newRow("Splitter1") << "Splitter1" << "QSplitter" << "Form1" << aligned << "" << true;
    // clang-format on
}

void TestForm::controlsAtStart()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    // The search goes through all levels below the window, so finding a name does not show where
    // the control sits. The parent comparison below pins that down.
    auto *control = m_form->findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    // className() comes from the object's own meta-object, so this is an exact match: a SendBox is
    // not accepted where a QPlainTextEdit is expected, although it is one.
    QCOMPARE(control->metaObject()->className(), kind);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    if (!geometry.isNull())
        QCOMPARE(control->geometry(), geometry);
    // True only if every ancestor is shown as well, so a hidden panel or group would fail the rows
    // of its children too.
    QVERIFY(control->isVisible());
    QCOMPARE(control->isEnabled(), enabled);

    QString shown;
    // Picks the getter that suits the control. QAbstractButton covers both push buttons and check
    // boxes. Panels, the list and the splitter match no branch and leave the string null, which
    // compares equal to the "" in their rows.
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        shown = edit->text();
        // Far more than any address or port; a longer paste keeps its start.
        QCOMPARE(edit->maxLength(), 65536);
    } else if (auto *box = qobject_cast<QPlainTextEdit *>(control))
        shown = box->toPlainText();
    else if (auto *label = qobject_cast<QLabel *>(control))
        shown = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        shown = button->text();
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        shown = group->title();
    QCOMPARE(shown, text);

    // In a dialog, a default or auto-default button is pressed by Enter from other controls.
    // Neither flag may be set, so that Enter in an edit cannot start or quit anything.
    if (auto *button = qobject_cast<QPushButton *>(control))
        QVERIFY(!button->isDefault() && !button->autoDefault());
    if (auto *check = qobject_cast<QCheckBox *>(control))
        QVERIFY(!check->isChecked());
}

void TestForm::windowAtStart()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("TamselUDP测试软件"));
    QCOMPARE(m_form->size(), QSize(688, 446));
    // At its place where the screen has room (the headless screen is
    // 800 x 600), and moved in as little as need be where it has not.
    const QRect available = m_form->screen()->availableGeometry();
    // pos() includes the window frame, so the expected place is worked out from frameSize(), not
    // size(). Ignoring the frame, on an 800 x 600 area 194 + 688 = 882 is too wide, so x drops to
    // 112, while 113 + 446 = 559 fits and y stays.
    QCOMPARE(m_form->pos(),
             fittedFrame(QRect(QPoint(194, 113), m_form->frameSize()), available).topLeft());
    // The comparison above relies on fittedFrame() for its expected value, so this checks the
    // outcome on its own: the whole frame must lie on the screen.
    QVERIFY(available.contains(m_form->frameGeometry()));
    QCOMPARE(m_form->settingsGroup->height(), 81);
    QCOMPARE(m_form->bottomPanel->height(), 41);
    QCOMPARE(m_form->sendGroup->width(), 264);
    QCOMPARE(m_form->splitter->handleWidth(), 3);
    QCOMPARE(m_form->peerList->width(), 155);
    QCOMPARE(m_form->peerList->model()->rowCount(), 0);
    QCOMPARE(m_form->peerList->selectionMode(), QAbstractItemView::SingleSelection);

    // Aligned children fill the group inside its frame and caption.
    const QRect sendInside = m_form->sendGroup->contentsRect();
    QCOMPARE(m_form->sendBox->geometry().topLeft(), sendInside.topLeft());
    QCOMPARE(m_form->sendPanel->geometry().bottomRight(), sendInside.bottomRight());
    QCOMPARE(m_form->sendPanel->height(), 41);
    const QRect receiveInside = m_form->receiveGroup->contentsRect();
    QCOMPARE(m_form->receiveLog->geometry().topLeft(), receiveInside.topLeft());
    QCOMPARE(m_form->peerList->geometry().right(), receiveInside.right());
    QCOMPARE(m_form->receivePanel->geometry().bottomRight(), receiveInside.bottomRight());
    QCOMPARE(m_form->receivePanel->height(), 41);

    QCOMPARE(m_form->bannerCaption->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    // A braced list in a range-for needs elements of one type, so sendBox is cast up to match
    // receiveLog.
    for (QPlainTextEdit *box :
         {static_cast<QPlainTextEdit *>(m_form->sendBox), m_form->receiveLog}) {
        QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The log scrolls sideways only for dump lines, which never wrap.
        QCOMPARE(box->horizontalScrollBarPolicy(),
                 box == m_form->receiveLog ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // Otherwise Tab would be typed into the box as text and the keyboard could not leave it;
        // tabOrderAndFocus() and everyActionFromKeyboard() both tab through here.
        QVERIFY(box->tabChangesFocus());
        QVERIFY(!box->isReadOnly());
        // Accepts either the requested font being installed or a named fallback in the family
        // list, so the test does not depend on which fonts the machine has.
        QVERIFY(QFontInfo(box->font()).exactMatch()
                || box->font().families().contains("Noto Sans CJK SC"));
    }
}

void TestForm::tabOrderAndFocus()
{
    QCOMPARE(QApplication::focusWidget(), m_form->peerAddressEdit);

    // The first control is repeated at the end to check that Tab wraps round. The 16 entries thus
    // make 15 key presses.
    const QList<QWidget *> expected = {
        m_form->peerAddressEdit,  m_form->peerPortEdit,  m_form->localAddressEdit,
        m_form->localPortEdit,    m_form->startButton,   m_form->stopButton,
        m_form->sendBox,          m_form->sendButton,    m_form->hexSendBox,
        m_form->quitButton,       m_form->receiveLog,    m_form->clearLogButton,
        m_form->clearPeersButton, m_form->hexDisplayBox, m_form->peerList,
        m_form->peerAddressEdit};
    // Starts at 1 because entry 0 already has the focus. The key goes to whatever is focused at
    // that moment, so each step builds on the one before.
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), expected[i]);
    }

    // A disabled box is skipped.
    m_form->localAddressEdit->setEnabled(false);
    // Starts one step before the disabled box, so a single Tab must pass over it and land on the
    // local port.
    m_form->peerPortEdit->setFocus();
    QTest::keyClick(m_form->peerPortEdit, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_form->localPortEdit);
}

void TestForm::resizingKeepsStripsAndRightParts()
{
    // Measured before the resize, because the log's size depends on the style's frames and
    // captions. Only its growth is fixed.
    const int memoWidth = m_form->receiveLog->width();
    const int memoHeight = m_form->receiveLog->height();
    m_form->resize(888, 546);
    QTRY_COMPARE(m_form->settingsGroup->height(), 81);
    QCOMPARE(m_form->settingsGroup->width(), 888);
    QCOMPARE(m_form->bottomPanel->height(), 41);
    QCOMPARE(m_form->bottomPanel->y(), 546 - 41);
    QCOMPARE(m_form->sendGroup->width(), 264);
    QCOMPARE(m_form->peerList->width(), 155);
    QCOMPARE(m_form->sendPanel->height(), 41);
    QCOMPARE(m_form->receivePanel->height(), 41);
    // The window grows from 688 x 446 to 888 x 546. The strips keep their heights and the send
    // group and peer list their widths, so the log has to take the full 200 across and 100 down.
    QCOMPARE(m_form->receiveLog->width(), memoWidth + 200);
    QCOMPARE(m_form->receiveLog->height(), memoHeight + 100);
    // Controls that are not aligned keep their place in their parent.
    QCOMPARE(m_form->quitButton->pos(), QPoint(568, 8));
    QCOMPARE(m_form->sendButton->pos(), QPoint(160, 8));
}

void TestForm::splitterMovesWidthBetweenGroups()
{
    // Handle 0 of a QSplitter is always hidden; handle 1 is the one between the first and second
    // widgets.
    QSplitterHandle *handle = m_form->splitter->handle(1);
    const int sendWidth = m_form->sendGroup->width();
    const int receiveWidth = m_form->receiveGroup->width();
    const QPoint grip = handle->rect().center();
    // Points are relative to the handle. The drag goes 60 pixels left and the send group, to the
    // right of the handle, must widen from 264 to about 324; 323 to 325 pass.
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(60, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(60, 0));
    // The grip may land a pixel off the point pressed.
    QTRY_VERIFY(qAbs(m_form->sendGroup->width() - (sendWidth + 60)) <= 1);
    // No tolerance here: wherever the grip lands, what one group gains the other must lose, since
    // the handle keeps its width.
    QCOMPARE(m_form->receiveGroup->width() + m_form->sendGroup->width(), receiveWidth + sendWidth);
}

void TestForm::localAddressIsFirstOfLookupAndAskedOnce()
{
    // Captured by reference in the lookup, so it is declared before the form and outlives it.
    int lookups = 0;
    auto form = shownForm([&](const std::string &name) {
        ++lookups;
        // A request for any other name gets a failure, so the address would never appear and the
        // wait below would time out.
        if (name != net::localHostName())
            return net::LookupResult{{}, -2, "wrong name", {}};
        return lookupOf({{{10, 1, 2, 3}}, {{127, 0, 0, 1}}, {{10, 9, 9, 9}}});
    });
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_COMPARE(form->localAddressEdit->text(), QStringLiteral("10.1.2.3"));

    // Each of these steps can show the window again. The count must stay at 1, so the lookup
    // belongs to the first opening and not to every show.
    form->showMinimized();
    form->showNormal();
    form->hide();
    form->show();
    QCOMPARE(lookups, 1);
    QCOMPARE(form->localAddressEdit->text(), QStringLiteral("10.1.2.3"));
}

void TestForm::failedLocalAddressShowsErrorBoxAndWindowOpens()
{
    // Created before the form, so that a box raised while the window is still opening is recorded.
    auto boxes = std::make_unique<BoxWatcher>();
    auto form = shownForm([](const std::string &) {
        return net::LookupResult{{}, -2, "Name or service not known", {}};
    });
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_COMPARE(boxes->seen.size(), 1);
    // The code and the message of the lookup result are joined by a carriage return and line feed,
    // giving two lines.
    QCOMPARE(boxes->seen[0].text, QStringLiteral("Socket Error # -2\r\nName or service not known"));
    QCOMPARE(boxes->seen[0].title, QStringLiteral("TamselUDP测试软件"));
    QCOMPARE(boxes->seen[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes->seen[0].buttons, QStringList{"OK"});
    QVERIFY(form->isVisible());
    QVERIFY(form->localAddressEdit->text().isEmpty());
    // Ends the first watcher before the second one starts, so that the next box is not handled by
    // both.
    boxes.reset();

    // An empty answer is a failure too.
    BoxWatcher again;
    // The code is 0 here, so success cannot be judged by the code alone: an empty address list
    // must raise the box as well.
    auto other = shownForm([](const std::string &) { return lookupOf({}); });
    QVERIFY(QTest::qWaitForWindowExposed(other.get()));
    QTRY_COMPARE(again.seen.size(), 1);
    // QTRY_COMPARE returns as soon as the count reaches 1. The extra 50 ms give a second, unwanted
    // box time to turn up.
    QTest::qWait(50);
    QCOMPARE(again.seen.size(), 1);
    QVERIFY(other->localAddressEdit->text().isEmpty());
}

void TestForm::failureBox()
{
    BoxWatcher boxes;
    // The plain QCOMPARE after this does not wait, so the box must already have been recorded when
    // the call returns.
    showFailureBox(QStringLiteral("操作失败！"));
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].title, QStringLiteral("TamselUDP测试软件"));
    QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
    // Unlike the error boxes in the other tests, which carry the Critical icon, this one has none.
    QCOMPARE(boxes.seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(boxes.seen[0].buttons, QStringList{"OK"});
    QVERIFY(boxes.seen[0].okIsDefaultAndEscape);
}

void TestForm::uncaughtExceptionReachesErrorBoxAndProgramGoesOn()
{
    // An object whose event handler throws, as a faulty handler would.
    class Thrower : public QObject
    {
    public:
        // Throws for every event it is given. The exception leaves through Qt's event dispatch, so
        // a box can appear only if something around that dispatch catches it.
        bool event(QEvent *) override { throw std::runtime_error("boom"); }
    } thrower;

    BoxWatcher boxes;
    // Only queues the event, which Qt then owns and deletes. Delivery, and so the throw, happens
    // while QTRY_COMPARE runs the event loop, not inside this call.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTRY_COMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text, QStringLiteral("boom"));
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);

    // The window still works afterwards.
    QTest::keyClicks(m_form->peerAddressEdit, QStringLiteral("127.0.0.1"));
    QCOMPARE(m_form->peerAddressEdit->text(), QStringLiteral("127.0.0.1"));
}

void TestForm::exitClosesWindow()
{
    QTest::mouseClick(m_form->quitButton, Qt::LeftButton);
    // Closing only hides the window as far as this test can see; the object stays owned by m_form
    // until cleanup() deletes it.
    QVERIFY(!m_form->isVisible());
}

void TestForm::accessibleNames_data()
{
    // Edits must be announced by the caption of the label next to them, and the two text boxes and
    // the list by the title of their group, which is why revmemo and ListBox1 share a name.
    // Buttons and check boxes use their own text.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // clang-format off
    QTest::newRow("rip") << "rip" << "对方IP";
    QTest::newRow("rprt") << "rprt" << "对方端口";
    QTest::newRow("locip") << "locip" << "本地IP";
    QTest::newRow("locprt") << "locprt" << "本地端口";
    QTest::newRow("sndmemo") << "sndmemo" << "发送数据";
    QTest::newRow("revmemo") << "revmemo" << "接收数据";
    QTest::newRow("ListBox1") << "ListBox1" << "接收数据";
    QTest::newRow("Button1") << "Button1" << "启动";
    QTest::newRow("CheckBox2") << "CheckBox2" << "16进制显示";
    // clang-format on
}

void TestForm::accessibleNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    auto *widget = m_form->findChild<QWidget *>(control);
    QVERIFY(widget);
    // This is the object a screen reader would be given. Asking it for the name tests what is
    // announced, which for an edit is not the text it holds: locip must answer with its caption,
    // not 192.168.0.5.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void TestForm::everyActionFromKeyboard()
{
    // Tab to the hex box and tick it with the space bar; Tab on to a button
    // and press it the same way.
    m_form->sendBox->setFocus();
    // Two Tabs are needed because the send button lies between the send box and the hex box.
    QTest::keyClick(m_form->sendBox, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_form->hexSendBox);
    QTest::keyClick(m_form->hexSendBox, Qt::Key_Space);
    QVERIFY(m_form->hexSendBox->isChecked());
    QTest::keyClick(m_form->hexSendBox, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_form->quitButton);
    // keyClick sends press and release, and a button acts on the release. Pressing quit must hide
    // the window just as the mouse click in exitClosesWindow() does.
    QTest::keyClick(m_form->quitButton, Qt::Key_Space);
    QVERIFY(!m_form->isVisible());
}

// Supplies the program's entry point for this class. The moc output is included after it because a
// Q_OBJECT class declared in a .cpp file needs its generated code in the same translation unit.
TAMSEL_WINDOW_TEST_MAIN(TestForm)

#include "tst_form.moc"
