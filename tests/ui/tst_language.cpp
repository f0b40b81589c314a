// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The window's language: every text of the English window is English, every
// caption fits its control in both languages, the settings menu switches at
// once and remembers, and the start takes --language, then the remembered
// choice, then Chinese.
#include "windowtestmain.h"
#include "boxwatcher.h"
#include "formfixture.h"
#include "loopback.h"

#include "core/replyrules.h"
#include "ui/chartentry.h"
#include "ui/numbersdialog.h"

#include <QChart>
#include <QDialogButtonBox>
#include <QLineSeries>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>

namespace {

// The cast is unchecked, so the process's application object has to be an Application; with a
// plain QApplication the returned reference would be undefined behaviour.
InterfaceLanguage &language()
{
    return static_cast<Application *>(QCoreApplication::instance())->language();
}

// Switches as the window would and lets every widget take its texts anew.
void useLanguage(Language chosen)
{
    language().use(chosen);
    // Delivers the LanguageChange events waiting for any receiver and leaves other posted events
    // queued. Texts read right after this call are therefore in the new language, without timers
    // or unrelated work having run in between.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

// Needs XDG_CONFIG_HOME to be set: a QDir made from an empty string is the working directory, and
// init() removes whatever file this path names.
QString settingsPath()
{
    return QDir(qEnvironmentVariable("XDG_CONFIG_HOME"))
        .filePath(QStringLiteral("TamselUDP/tamseludp.conf"));
}

// The settings file's bytes; empty when there is none.
QByteArray settingsFile()
{
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Chinese characters and the full-width punctuation that goes with them.
bool hasChinese(const QString &text)
{
    // Looks at UTF-16 units: 中 (U+4E2D) falls in the first range and the full-width colon (U+FF1A)
    // in the second. A character beyond U+FFFF arrives as two surrogates, which lie in neither
    // range.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF);
    });
}

// The language entry names itself and the languages in both, on purpose.
const QString LanguageEntry = QStringLiteral("语言 / Language");
const QString ChineseName = QStringLiteral("中文");

// Every text of a menu as shown, submenus' titles and entries included.
QStringList menuTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator())
            continue;
        texts << action->text();
        // A submenu's title is the text of the action that opens it, taken just above, so the
        // recursion adds the entries inside it.
        if (action->menu())
            texts << menuTexts(*action->menu());
    }
    return texts;
}

// Searches depth first for an exact match, mnemonic ampersand included, and returns nullptr when
// there is none. The action still belongs to its menu, so the result must not be used after that
// menu is deleted.
QAction *entryNamed(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction *inner = entryNamed(*action->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

// Every text a feature's entries show, in menus and in the dialogs they open.
QStringList entryTexts(const QList<MenuEntry> &entries)
{
    QStringList texts;
    for (const MenuEntry &entry : entries) {
        // A text that an entry leaves unset comes along as an empty string;
        // englishWindowShowsNoChinese() drops those before it judges the rest.
        texts << entry.text << entry.dialogTitle << entry.nameFilter << entry.textCaption;
        for (const MenuEntry::NumberField &field : entry.numberFields)
            texts << field.caption << field.accessibleName;
        texts << entryTexts(entry.choices);
    }
    return texts;
}

// Every menu of the window as it opens now, with the dialogs' texts.
QStringList allMenuTexts(TestWindow &form)
{
    QStringList texts;
    // The settings host is asked twice because the owner matters: the menu of an edit box also
    // holds Qt's own entries, which the group box's menu would not show.
    const std::pair<MenuHost, QWidget *> menus[] = {{MenuHost::ReceiveLog, form.receiveLog},
                                                    {MenuHost::SendBox, form.sendBox},
                                                    {MenuHost::Settings, form.settingsGroup},
                                                    {MenuHost::Settings, form.peerAddressEdit}};
    for (const auto &[host, owner] : menus) {
        // A menu is built for this one reading, so it reflects what runs at the moment; the caller
        // owns it and deletes it here.
        std::unique_ptr<QMenu> menu(form.makeMenu(host, owner));
        texts << menuTexts(*menu);
        // The features are asked directly as well, since dialog titles, file filters and number
        // captions do not appear on the menu itself.
        for (Feature *feature : form.features().all())
            texts << entryTexts(feature->menuEntries(host));
    }
    return texts;
}

// Whatever the window shows on its controls: captions, titles, tips and the
// names screen readers read.
QStringList controlTexts(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return {label->text()};
    // Push buttons and check boxes both come through here as QAbstractButton. A control of a kind
    // not listed gives an empty list, not an empty string.
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return {button->text()};
    if (const auto *group = qobject_cast<const QGroupBox *>(control))
        return {group->title()};
    return {};
}

QStringList controlTexts(const TestWindow &form)
{
    QStringList texts = {form.windowTitle()};
    // findChildren() searches recursively, so controls nested in group boxes or in the strip are
    // read too. Controls without a tip or an accessible name add empty strings.
    for (const QWidget *control : form.findChildren<QWidget *>())
        texts << controlTexts(control) << control->toolTip() << control->accessibleName();
    return texts;
}

// Refreshes the strip first, so the labels tell the present state and language and not those of
// the last update. The notes come last in the list, and callers rely on that when they take
// constLast().
QStringList stripTexts(TestWindow &form)
{
    form.statisticsStrip->refresh();
    return {form.statisticsStrip->receivedLabel()->text(),
            form.statisticsStrip->droppedLabel()->text(),
            form.statisticsStrip->notesLabel()->text()};
}

// The window with every feature that changes its menus or notes at work:
// the endpoint open, a repeat, a file sent to itself, a capture, replies
// and the statistics shown.
struct BusyWindow
{
    BusyWindow()
    {
        form.features().statistics.setShown(true);
        // The port is known once the endpoint is open, so opening comes before the peer fields are
        // filled. Pointing them at that same port makes the window its own peer.
        const std::uint16_t port = startOnSystemPort(form);
        setText(form.peerAddressEdit, QStringLiteral("127.0.0.1"));
        setText(form.peerPortEdit, QString::number(port));
        QFile file(folder.filePath(QStringLiteral("payload")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(10000, 'x'));
        // Closing flushes the 10000 bytes, so sendFile finds the whole payload under this name.
        file.close();
        FeatureSet &features = form.features();
        features.repeatSend.start(3600000, 0);
        features.sendFile.start(file.fileName(), 1, 1);
        features.capture.startInFile(folder.filePath(QStringLiteral("capture.pcap")));
        // The rule asks for a payload equal to "never", which neither the file's bytes nor the
        // send box's x is, so replies are running while nothing matches.
        features.autoReply.start(replyRulesFromJson(
            R"({"format": "tamseludp-reply-rules", "version": 1, "rules": [{"match": "equals", "pattern": "never", "reply": "none"}]})"));
        form.sendBox->setPlainText(QStringLiteral("x"));
        // Notes are set apart by four spaces, so five such gaps mean six notes: the ones the strip
        // test looks for before it pauses the display. On a timeout QVERIFY returns from this
        // constructor alone; the calling test goes on with the failure recorded.
        QVERIFY(QTest::qWaitFor(
            [&] { return stripTexts(form).constLast().count(QStringLiteral("    ")) >= 5; }));
    }

    // Declared before form and so destroyed after it: the window that writes the capture and reads
    // the payload is gone before the directory is deleted.
    QTemporaryDir folder;
    TestWindow form;
};

// A window whose log is paused while a capture runs.
struct PausedWindow
{
    PausedWindow()
    {
        startOnSystemPort(form);
        form.features().capture.startInFile(folder.filePath(QStringLiteral("capture.pcap")));
        form.features().displayPause.setPaused(true);
        // Ten million calls take the place of as many datagrams arriving during the pause, so that
        // the note has a long number to fit.
        for (int i = 0; i < 10'000'000; ++i)
            form.features().displayPause.countUnshown();
    }

    QTemporaryDir folder;
    TestWindow form;
};

// A window whose round trips, to an echo answered here, have ended: the
// strip tells the whole run.
struct TimedWindow
{
    TimedWindow()
    {
        // The peer lives as long as this constructor. By its end all five replies have been
        // counted, and the strip needs nothing but the results.
        testing::LoopbackPeer echo;
        form.peerAddressEdit->setText(QStringLiteral("127.0.0.1"));
        form.peerPortEdit->setText(QString::number(echo.port()));
        RoundTrips &roundTrips = form.features().roundTrips;
        net::LoadPlan plan;
        // Five sends at 1000 per second are due within about five milliseconds, few enough for the
        // loop below to answer one by one.
        plan.perSecond = 1000;
        plan.count = 5;
        form.features().failures.run([&] { roundTrips.start(plan); });
        for (int i = 0; i < 5; ++i) {
            const std::optional<testing::Received> got = echo.receive(std::chrono::seconds(5));
            QVERIFY(got);
            // The bytes go back unchanged to the port they came from, so that the sender can match
            // each reply to its own send.
            echo.sendTo(got->port, got->data);
        }
        // Runs the event loop until the endpoint has counted all five replies. Finishing earlier
        // could close the run with replies still on their way, and the strip would then tell of
        // fewer trips.
        QTRY_COMPARE(form.features().endpoint.counters().received, std::uint64_t(5));
        roundTrips.finish();
    }

    TestWindow form;
};

// The chart's texts: its title, its axes' titles and its lines' names.
QStringList chartTexts(TestWindow &form)
{
    // The entry is looked up as a child of the window and used without a check, so the window has
    // to own one. The chart is opened for the reading and closed again before returning.
    auto *entry = form.findChild<ChartEntry *>();
    entry->open();
    QStringList texts = {entry->chart()->windowTitle()};
    for (const QChart *chart : entry->chart()->charts()) {
        for (const QAbstractAxis *axis : chart->axes())
            texts << axis->titleText();
    }
    for (const QLineSeries *line : entry->chart()->lines())
        texts << line->name();
    entry->close();
    return texts;
}

// The width a caption takes and the width its control leaves it, measured
// with the control's own font, as its style lays it out.
std::pair<int, int> captionFit(QWidget *control)
{
    const QFontMetrics metrics = control->fontMetrics();
    QStyle *style = control->style();
    if (auto *box = qobject_cast<QCheckBox *>(control)) {
        QStyleOptionButton option;
        // initFrom() copies what any widget has, such as rectangle, state and font metrics, but
        // not the caption, so the text is set by hand; the other branches do the same.
        option.initFrom(box);
        option.text = box->text();
        return {metrics.horizontalAdvance(box->text()),
                style->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width()};
    }
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return {metrics.horizontalAdvance(button->text()),
                style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width()};
    }
    if (auto *group = qobject_cast<QGroupBox *>(control)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect title =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        // The style starts the title some way in from the left, and that offset counts as needed
        // width. A title 100 pixels wide that starts at 9 needs 109, compared with the width of
        // the whole box.
        return {title.left() + metrics.horizontalAdvance(group->title()), group->width()};
    }
    // Whatever is left has to be a QLabel, as the cast's result is used unchecked; a control of a
    // new kind needs a branch of its own above. contentsRect() leaves out the label's frame and
    // margins.
    auto *label = qobject_cast<QLabel *>(control);
    return {metrics.horizontalAdvance(label->text()), label->contentsRect().width()};
}

} // namespace

// The language and the settings file belong to the whole process, so a row could spoil the next
// one. Qt Test therefore runs init() and cleanup() around each row, and a function ending in _data
// fills the table for the test of the same name.
class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // Destroys the window shared by the rows of captionsFit() while the test run still has its
    // application, not later with the test object.
    void cleanupTestCase() { m_busy.reset(); }

    void englishWindowShowsNoChinese_data();
    void englishWindowShowsNoChinese();
    void captionsFit_data();
    void captionsFit();
    void qtTextsFollow_data();
    void qtTextsFollow();
    void controlsKeepTheirPlaces();
    void menuSwitchesAtOnceAndRemembers();
    void startTakesGivenThenRememberedThenChinese_data();
    void startTakesGivenThenRememberedThenChinese();

private:
    // One busy window for every caption, switched between the languages.
    std::unique_ptr<BusyWindow> m_busy;
};

void TestLanguage::init()
{
    useLanguage(Language::Chinese);
    // Removed after the switch, so that anything the switch may have written goes too and a row
    // starts without a settings file. startTakesGivenThenRememberedThenChinese() depends on that.
    QFile::remove(settingsPath());
}

// Qt Test calls this after a failed row as well, so a test that returned early in English does not
// pass its language on.
void TestLanguage::cleanup()
{
    useLanguage(Language::Chinese);
}

void TestLanguage::englishWindowShowsNoChinese_data()
{
    QTest::addColumn<QString>("place");
    // "menus" and "busy menus" are read by the same code; for the first, the test stops the
    // running features beforehand.
    for (const char *place : {"controls", "menus", "busy menus", "strip", "chart", "boxes"})
        QTest::newRow(place) << QString::fromLatin1(place);
}

void TestLanguage::englishWindowShowsNoChinese()
{
    QFETCH(QString, place);
    // English is set before the window exists, so the window and its running features are built in
    // English and not switched to it.
    useLanguage(Language::English);
    BusyWindow busy;
    TestWindow &form = busy.form;
    // What the menus offer while nothing runs, a group joined.
    if (place == QStringLiteral("menus")) {
        // BusyWindow has everything running, which the idle menus must not show. The group is
        // joined after the loop, so no close() follows it.
        form.features().endpoint.setActive(false);
        for (Feature *feature : form.features().all())
            feature->close();
        form.features().networkOptions.join(QStringLiteral("239.1.2.3"));
    }

    QStringList texts;
    if (place == QStringLiteral("controls")) {
        texts = controlTexts(form);
    } else if (place.endsWith(QStringLiteral("menus"))) {
        texts = allMenuTexts(form);
    } else if (place == QStringLiteral("strip")) {
        // BusyWindow leaves the display running; pausing it adds the seventh of the notes looked
        // for below.
        form.features().displayPause.setPaused(true);
        texts = stripTexts(form);
        // A note that is absent contains no Chinese either, so the test first makes sure that each
        // one is on the strip.
        for (const char *note : {"Capture ", "Bound to ", "Repeat ", "Sending file ", "Replies ",
                                 "Next send ", "Display paused, "})
            QVERIFY2(texts.constLast().contains(QLatin1StringView(note)),
                     qPrintable(texts.constLast()));
    } else if (place == QStringLiteral("chart")) {
        texts = chartTexts(form);
    } else {
        // The watcher stands before the failure is reported, so that it cannot miss the box; the
        // wait below lets the event loop show it.
        BoxWatcher boxes;
        form.features().failures.report(QStringLiteral("cause"));
        QTRY_COMPARE(boxes.seen.size(), 1);
        texts << boxes.seen[0].title << boxes.seen[0].text << boxes.seen[0].buttons;
    }
    // Texts left unset say nothing about the language. The check that something remains keeps a
    // place that yielded no text at all from passing.
    texts.removeAll(QString());
    QVERIFY(!texts.isEmpty());
    QStringList chinese;
    for (const QString &text : std::as_const(texts)) {
        // The two exceptions are compared as whole texts, so a longer text that merely contains
        // one of them is still reported.
        if (hasChinese(text) && text != LanguageEntry && text != ChineseName)
            chinese << text;
    }
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QStringLiteral(" | "))));
}

void TestLanguage::captionsFit_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("control");
    const std::pair<Language, const char *> languages[] = {{Language::Chinese, "zh"},
                                                           {Language::English, "en"}};
    // Makes 46 rows, 23 controls in each of two languages, named like "zh Button1". Names starting
    // with "strip" are resolved by captionsFit() itself; the others are object names, so renaming
    // a control in the window means renaming it here.
    for (const auto &[each, code] : languages) {
        for (const char *control : {"StaticText1",
                                    "StaticText2",
                                    "StaticText3",
                                    "StaticText4",
                                    "StaticText5",
                                    "Label1",
                                    "Button1",
                                    "Button2",
                                    "Button3",
                                    "Button4",
                                    "Button5",
                                    "Button6",
                                    "CheckBox1",
                                    "CheckBox2",
                                    "GroupBox1",
                                    "GroupBox2",
                                    "GroupBox3",
                                    "strip reset",
                                    "strip received",
                                    "strip dropped",
                                    "strip notes",
                                    "strip notes paused",
                                    "strip notes round trips"})
            QTest::addRow("%s %s", code, control) << each << QString::fromLatin1(control);
    }
}

// At the window's default size, with every note on the strip.
void TestLanguage::captionsFit()
{
    QFETCH(Language, language);
    QFETCH(QString, control);
    // The first row builds the window and later rows reuse it. init() has just set Chinese, so the
    // window starts in Chinese and the English rows measure captions that were switched.
    if (!m_busy)
        m_busy = std::make_unique<BusyWindow>();
    useLanguage(language);
    TestWindow &form = m_busy->form;
    // Called for its refresh: the shared window's strip has to be rewritten in this row's language
    // before it is measured.
    stripTexts(form);
    const std::map<QString, QWidget *> stripParts = {
        {QStringLiteral("strip reset"), form.statisticsStrip->resetButton()},
        {QStringLiteral("strip received"), form.statisticsStrip->receivedLabel()},
        {QStringLiteral("strip dropped"), form.statisticsStrip->droppedLabel()},
        {QStringLiteral("strip notes"), form.statisticsStrip->notesLabel()}};
    // A paused log's note, with a count that took long, beside those of a
    // capture and the endpoint.
    std::optional<PausedWindow> paused;
    // Built after the language was chosen, hence in this row's language. The optional lives to the
    // end of the function because widget will point into its window.
    if (control == QStringLiteral("strip notes paused")) {
        paused.emplace();
        stripTexts(paused->form);
    }
    // The whole of a round trips' run.
    std::optional<TimedWindow> timed;
    if (control == QStringLiteral("strip notes round trips")) {
        timed.emplace();
        // Makes sure that the strip holds the whole result of the run; a shorter note would fit
        // without proving anything.
        QVERIFY(stripTexts(timed->form).constLast().contains(QStringLiteral(" p99 ")));
    }
    // The two special windows come first, as their rows have no entry in stripParts. What is in
    // neither place is looked up by object name, and a name that finds nothing gives the null
    // pointer checked next.
    QWidget *widget = paused        ? paused->form.statisticsStrip->notesLabel()
        : timed                     ? timed->form.statisticsStrip->notesLabel()
        : stripParts.count(control) ? stripParts.at(control)
                                    : form.findChild<QWidget *>(control);
    QVERIFY(widget);
    const auto [needed, room] = captionFit(widget);
    // An empty caption would fit anywhere, so it counts as a failure. A caption may fill its room
    // exactly: 60 of 60 pixels passes, 61 of 60 does not.
    QVERIFY2(needed > 0 && needed <= room,
             qPrintable(QStringLiteral("\"%1\" needs %2 of %3 pixels")
                            .arg(controlTexts(widget).value(0))
                            .arg(needed)
                            .arg(room)));
}

void TestLanguage::qtTextsFollow_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("zh") << Language::Chinese << true;
    QTest::newRow("en") << Language::English << false;
}

// Qt's own entries of an edit box's menu and the buttons of a dialog speak
// the window's language: Qt's Chinese catalogue, or Qt's own English.
void TestLanguage::qtTextsFollow()
{
    QFETCH(Language, language);
    QFETCH(bool, chinese);
    useLanguage(language);
    TestWindow form;
    std::unique_ptr<QMenu> menu(form.makeMenu(MenuHost::Settings, form.peerAddressEdit));
    const QStringList entries = menuTexts(*menu);
    const QString copy = chinese ? QStringLiteral("复制") : QStringLiteral("&Copy");
    // filter() matches parts of a text, which is needed because Qt appends the shortcut to the
    // entry after a tab. One match means that the entry is there and not doubled.
    QVERIFY2(entries.filter(copy).size() == 1, qPrintable(entries.join(u'|')));

    // The dialog is never shown; one field is enough to make it, and the test reads nothing but
    // its buttons.
    NumbersDialog dialog({{QStringLiteral("n"), QStringLiteral("n"), QStringLiteral("1")}}, &form);
    QStringList buttons;
    for (const QAbstractButton *button : dialog.findChild<QDialogButtonBox *>()->buttons())
        buttons << button->text();
    QCOMPARE(buttons.size(), 2);
    // Comparing with the flag tests both ways: a Chinese row fails on a button left in English, an
    // English row on one left in Chinese.
    for (const QString &button : std::as_const(buttons))
        QVERIFY2(hasChinese(button) == chinese, qPrintable(button));
}

// Switching moves nothing: every control keeps its place and size.
void TestLanguage::controlsKeepTheirPlaces()
{
    TestWindow form;
    const auto places = [&] {
        // Lets pending layout work finish, since positions read before it could differ for reasons
        // other than the language.
        QApplication::processEvents();
        QStringList all;
        for (const QWidget *control : form.findChildren<QWidget *>()) {
            // A control without a name could not be told apart in the list. Positions are mapped
            // into the window, so a control inside a group box also shows a move of the group.
            if (!control->objectName().isEmpty())
                all << QStringLiteral("%1 %2,%3 %4x%5")
                           .arg(control->objectName())
                           .arg(control->mapTo(&form, QPoint()).x())
                           .arg(control->mapTo(&form, QPoint()).y())
                           .arg(control->width())
                           .arg(control->height());
        }
        return all;
    };
    const QStringList chinese = places();
    useLanguage(Language::English);
    // Proves that the switch took effect; without it, unchanged places would also be found if
    // nothing had been switched.
    QCOMPARE(form.startButton->text(), QStringLiteral("Start"));
    QCOMPARE(places(), chinese);
    QCOMPARE(form.size(), QSize(688, 446));
}

void TestLanguage::menuSwitchesAtOnceAndRemembers()
{
    TestWindow form;
    // QVERIFY returns from the lambda alone, so a failure here is recorded while the test itself
    // runs on. Each call builds a new menu, as the check marks belong to the moment the menu is
    // made.
    const auto choose = [&](const QString &name) {
        std::unique_ptr<QMenu> menu(form.makeMenu(MenuHost::Settings, form.settingsGroup));
        QVERIFY(entryNamed(*menu, LanguageEntry) && entryNamed(*menu, LanguageEntry)->menu());
        QAction *choice = entryNamed(*entryNamed(*menu, LanguageEntry)->menu(), name);
        // The choice must not be checked yet, otherwise triggering it would change nothing and the
        // checks afterwards would prove nothing.
        QVERIFY(choice && choice->isCheckable() && !choice->isChecked());
        choice->trigger();
    };
    // Returns an empty string when no choice is checked, which then fails the comparison with a
    // language name.
    const auto checkedChoice = [&] {
        std::unique_ptr<QMenu> menu(form.makeMenu(MenuHost::Settings, form.settingsGroup));
        for (const QAction *choice : entryNamed(*menu, LanguageEntry)->menu()->actions())
            if (choice->isChecked())
                return choice->text();
        return QString();
    };
    QCOMPARE(checkedChoice(), ChineseName);

    choose(QStringLiteral("English"));
    // The captions change in the same turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(form.startButton->text(), QStringLiteral("Start"));
    QCOMPARE(form.windowTitle(), QStringLiteral("TamselUDP Test Tool"));
    QCOMPARE(form.statisticsStrip->resetButton()->text(), QStringLiteral("Reset"));
    QCOMPARE(form.peerAddressEdit->accessibleName(), QStringLiteral("Peer IP"));
    QCOMPARE(checkedChoice(), QStringLiteral("English"));
    // Reads the file's own bytes, because a QSettings in this process could answer with a value
    // that has not reached the disk.
    QVERIFY2(settingsFile().contains("language=en"), settingsFile().constData());
    QCOMPARE(InterfaceLanguage::remembered(), Language::English);

    choose(ChineseName);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(form.startButton->text(), QStringLiteral("启动"));
    QCOMPARE(form.windowTitle(), QStringLiteral("TamselUDP测试软件"));
    // Going back to the default is written as a choice of its own; the key is not merely removed.
    QVERIFY2(settingsFile().contains("language=zh"), settingsFile().constData());
}

void TestLanguage::startTakesGivenThenRememberedThenChinese_data()
{
    QTest::addColumn<QString>("remembered"); // empty: no settings file
    QTest::addColumn<QString>("given");      // empty: no --language
    QTest::addColumn<Language>("expected");
    // clang-format off
    QTest::newRow("nothing: Chinese") << "" << "" << Language::Chinese;
    QTest::newRow("remembered en") << "en" << "" << Language::English;
    QTest::newRow("remembered zh") << "zh" << "" << Language::Chinese;
    QTest::newRow("remembered unknown: Chinese") << "fr" << "" << Language::Chinese;
    QTest::newRow("given en") << "" << "en" << Language::English;
    // A start that ignored the given language would end in Chinese here and in English in the next
    // row, so neither row can pass by chance.
    QTest::newRow("given en over remembered zh") << "zh" << "en" << Language::English;
    QTest::newRow("given zh over remembered en") << "en" << "zh" << Language::Chinese;
    // clang-format on
}

// A choice given for one run is used and never written.
void TestLanguage::startTakesGivenThenRememberedThenChinese()
{
    QFETCH(QString, remembered);
    QFETCH(QString, given);
    QFETCH(Language, expected);
    // The block ends the QSettings object before the file is read, and its destructor writes out
    // the value still pending.
    if (!remembered.isEmpty()) {
        QSettings settings;
        settings.setValue(QStringLiteral("language"), remembered);
    }
    const QByteArray before = settingsFile();
    QCOMPARE(before.isEmpty(), remembered.isEmpty());

    language().start(languageNamed(given));
    QCOMPARE(language().current(), expected);
    QCOMPARE(settingsFile(), before);
    // settingsFile() reads the same for a missing file and an empty one, so whether the start
    // created a file has to be asked separately.
    QCOMPARE(QFile::exists(settingsPath()), !remembered.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    // The window is made after the start, so its captions are those taken at construction, not
    // ones changed by an event.
    TestWindow form;
    QCOMPARE(form.startButton->text(),
             expected == Language::English ? QStringLiteral("Start") : QStringLiteral("启动"));
}

TAMSEL_WINDOW_TEST_MAIN(TestLanguage)
#include "tst_language.moc"
