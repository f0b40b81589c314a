// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/mainwindow.h"

#include "ui/application.h"
#include "core/boxinteger.h"
#include "core/hostlookupwait.h"
#include "ui/chartentry.h"
#include "ui/featuremenu.h"
#include "ui/logbox.h"
#include "ui/pastecap.h"
#include "ui/narrowplaces.h"
#include "ui/hexreadstop.h"
#include "core/payloadtext.h"
#include "core/peerentry.h"
#include "ui/porttip.h"
#include "ui/receiveview.h"
#include "ui/savedpayloadlist.h"
#include "ui/screenfit.h"
#include "ui/sendbox.h"
#include "ui/statisticsstrip.h"
#include "ui/unencodablemarks.h"

#include "net/receiveddatagram.h"
#include "net/socketerror.h"

#include <QCheckBox>
#include <QMenu>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>

namespace {

// Builds the window and carries clicks, datagrams and menu requests between its controls and the
// features. The constructor makes the controls first, then the helpers that hold pointers to them,
// then texts, layout, tab order and connections, and several of these steps rely on the ones
// before. Sends read the boxes at the moment they go out, through destination and boxPayload,
// which the features also reach through callbacks. Received datagrams come in by the endpoint's
// signal, and showDatagram passes them to the receive view. Start and stop switch the endpoint and
// lock or free the local address boxes with it.
QFont windowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(8);
    return font;
}

// The two text boxes show Simplified Chinese; prefer its glyph forms. Symbola
// draws the symbols a payload may hold that the other fonts lack.
QFont textBoxFont()
{
    QFont font = windowFont();
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Symbola")});
    return font;
}

// Far more than any address or port, and little enough that laying out the
// whole text at every key and cursor blink stays quick.
constexpr int MostTyped = 65536;

QLineEdit *makeEdit(QWidget *parent, const QRect &geometry, const QString &text = {})
{
    auto *edit = new QLineEdit(text, parent);
    edit->setGeometry(geometry);
    edit->setMaxLength(MostTyped);
    return edit;
}

QLabel *makeStaticText(QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton *makeButton(QWidget *parent, const QRect &geometry)
{
    auto *button = new QPushButton(parent);
    button->setGeometry(geometry);
    // With both off, Enter in another control does not press a button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QCheckBox *makeCheckBox(QWidget *parent, const QRect &geometry)
{
    auto *box = new QCheckBox(parent);
    box->setGeometry(geometry);
    return box;
}

// A strip that holds controls at fixed places and draws nothing itself.
QWidget *makePanel(QWidget *parent, int height)
{
    // The panel has no layout: its children keep the geometry they are given, while its width
    // follows the window.
    auto *panel = new QWidget(parent);
    panel->setFixedHeight(height);
    return panel;
}

// Box must be a QPlainTextEdit or derive from it, and be constructible from its parent alone.
template <typename Box = QPlainTextEdit>
Box *makeTextBox(QWidget *parent)
{
    auto *box = new Box(parent);
    box->setFont(textBoxFont());
    // Every line runs left to right, whatever it holds: no text can move
    // the start of its line.
    QTextOption option = box->document()->defaultTextOption();
    // Set on the document's default option, the direction holds for text added later as well.
    option.setTextDirection(Qt::LeftToRight);
    box->document()->setDefaultTextOption(option);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control, so the boxes do not trap the keyboard; a tab character can
    // still be pasted.
    box->setTabChangesFocus(true);
    return box;
}

// The default style's focus frame on an edit box is a faint line; a clear
// one in the highlight colour shows where typing goes. Unfocused boxes keep
// the style's own look.
const QString FocusFrames = QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QListView:focus"
                                           " { border: 2px solid palette(highlight); }");

// Aligned children of a group box fill what its frame and caption leave free;
// the style decides how much that is.
void setGroupMargins(QLayout *layout)
{
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

} // namespace

// The callbacks given to m_features read controls that the body below creates, so none of them may
// be called before the constructor is through.
MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent)
    , m_features({.failures = m_failures,
                  .destination = [this] { return destination(); },
                  .localAddressText = [this] { return m_localAddressEdit->text(); },
                  .sendOnce = [this] { sendFromBox(); },
                  .displayForm = [this] { return displayForm(); },
                  .showSent = [this](const LogEntry &entry) { m_received->addEntry(entry, false); },
                  .shownLines = [this] { return m_received->log().shownEntries(); },
                  .logText = [this] { return m_receiveLog->document()->toRawText(); },
                  .sendPayload = [this] { return boxPayload(); }})
{
    setFont(windowFont());
    move(194, 113);
    resize(DesignedWidth, 446);

    m_settingsGroup = new QGroupBox(this);
    m_settingsGroup->setFixedHeight(81);
    m_peerAddressEdit = makeEdit(m_settingsGroup, {88, 24, 140, 21});
    m_peerAddressCaption = makeStaticText(m_settingsGroup, {24, 24, 38, 17});
    m_peerPortCaption = makeStaticText(m_settingsGroup, {24, 48, 52, 17});
    m_peerPortEdit = makeEdit(m_settingsGroup, {88, 48, 140, 21}, QStringLiteral("8000"));
    m_localAddressCaption = makeStaticText(m_settingsGroup, {280, 24, 38, 17});
    m_localPortCaption = makeStaticText(m_settingsGroup, {280, 48, 52, 17});
    m_localAddressEdit = makeEdit(m_settingsGroup, {344, 24, 140, 21});
    m_localPortEdit = makeEdit(m_settingsGroup, {344, 48, 140, 21}, QStringLiteral("8000"));
    m_startButton = makeButton(m_settingsGroup, {504, 32, 75, 25});

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setHandleWidth(3);
    m_splitter->setChildrenCollapsible(false);

    // The two groups start without a parent; the splitter takes them over in layOut. Until then
    // they are not part of this window.
    m_sendGroup = new QGroupBox;
    m_sendBox = makeTextBox<SendBox>(m_sendGroup);
    m_bottomPanel = makePanel(this, 41);
    m_quitButton = makeButton(m_bottomPanel, {568, 8, 75, 25});
    m_sendPanel = makePanel(m_sendGroup, 41);
    m_sendButton = makeButton(m_sendPanel, {160, 8, 75, 25});

    m_receiveGroup = new QGroupBox;
    auto *log = makeTextBox<LogBox>(m_receiveGroup);
    // This adds to the font that makeTextBox has set, so it has to come after it.
    log->takeLogFonts();
    // Dump lines never wrap; a box narrower than one scrolls sideways.
    log->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_receiveLog = log;
    // The log starts out as two empty blocks, and does so before the receive view is made on top
    // of it.
    m_receiveLog->setPlainText(QStringLiteral("\n"));
    m_receivePanel = makePanel(m_receiveGroup, 41);
    m_clearLogButton = makeButton(m_receivePanel, {64, 8, 75, 25});

    m_bannerCaption = makeStaticText(m_bottomPanel, {24, 8, 112, 17});
    // A changed copy of the label's own palette keeps its other colours as the style has them.
    QPalette maroon = m_bannerCaption->palette();
    maroon.setColor(QPalette::WindowText, QColor(128, 0, 0));
    m_bannerCaption->setPalette(maroon);
    // The maker's credit reads the same in every language.
    m_creditLabel = makeStaticText(m_bottomPanel, {288, 24, 150, 13});
    m_creditLabel->setText(QStringLiteral("Power By: tamseludp.org"));
    m_creditLabel->setEnabled(false);

    m_peerList = new QListView(m_receiveGroup);
    m_peerList->setFixedWidth(155);
    // The view measures one item and takes its size for the others, which keeps long lists quick
    // but asks for rows of equal height.
    m_peerList->setUniformItemSizes(true);
    m_peerList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_peerList->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_clearPeersButton = makeButton(m_receivePanel, {296, 8, 75, 25});
    m_stopButton = makeButton(m_settingsGroup, {592, 32, 75, 25});
    m_hexSendBox = makeCheckBox(m_sendPanel, {24, 16, 89, 17});
    m_hexDisplayBox = makeCheckBox(m_receivePanel, {160, 16, 89, 17});

    // The helpers from here on take pointers to controls, so the controls they name must exist by
    // now.
    m_received = new ReceiveView(m_receiveLog, m_peerList, this);
    new PasteCap({m_peerAddressEdit, m_peerPortEdit, m_localAddressEdit, m_localPortEdit}, this);
    m_statisticsStrip = new StatisticsStrip(m_features.statistics, this);
    m_chart = new ChartEntry(m_features, this);
    m_unencodableMarks = new UnencodableMarks(m_sendBox);
    m_savedList = new SavedPayloadList(m_features.savedSends, m_sendBox, m_hexSendBox, m_sendGroup);
    new PortTip(m_localPortEdit, m_features.boundEndpoint);
    new HexReadStop(m_sendBox, m_hexSendBox, m_features.payloadEncoder, m_features.statistics,
                    this);

    // resizeEvent uses this without testing it. The resize at the top of the constructor does no
    // harm, as Qt holds back a hidden widget's resize event until it is shown; the window must not
    // be shown before this point.
    m_narrowPlaces = std::make_unique<NarrowPlaces>(NarrowPlaces::Controls{
        .firstColumnEdits = {m_peerAddressEdit, m_peerPortEdit},
        .secondColumnCaptions = {m_localAddressCaption, m_localPortCaption},
        .secondColumnEdits = {m_localAddressEdit, m_localPortEdit},
        .afterColumns = {m_startButton, m_stopButton},
        .atRightEdge = {{m_quitButton, m_creditLabel}, {m_clearPeersButton, m_hexDisplayBox}}});

    nameControls();
    // This also names the inputs after their captions and groups, so these must exist already.
    retranslate();
    describeForAssistiveTools();
    setStyleSheet(FocusFrames);
    layOut();
    // Qt links two widgets in the tab order only if they share a window, and the groups join this
    // one in layOut. Called earlier, the links across the groups would be refused.
    setUpTabOrder();
    connectHandlers();
    offerMenus();
    // On a window not yet shown, this settles which control has the focus once it appears.
    m_peerAddressEdit->setFocus();
}

MainWindow::~MainWindow()
{
    // The passage set in connectHandlers holds this window and would otherwise outlive it.
    HostLookupWait::setInputPassage({});
    // The endpoint's last hand-overs still find every control in place.
    m_features.endpoint.setActive(false);
}

void MainWindow::nameControls()
{
    // Object names are what findChild and style sheets go by. They do not pass through tr, so they
    // are the same in every language.
    setObjectName(QStringLiteral("Form1"));
    const std::pair<QWidget *, const char *> controls[] = {
        {m_settingsGroup, "GroupBox1"},
        {m_peerAddressEdit, "rip"},
        {m_peerAddressCaption, "StaticText1"},
        {m_peerPortCaption, "StaticText2"},
        {m_peerPortEdit, "rprt"},
        {m_localAddressCaption, "StaticText3"},
        {m_localPortCaption, "StaticText4"},
        {m_localAddressEdit, "locip"},
        {m_localPortEdit, "locprt"},
        {m_startButton, "Button1"},
        {m_sendGroup, "GroupBox2"},
        {m_sendBox, "sndmemo"},
        {m_bottomPanel, "Panel1"},
        {m_quitButton, "Button2"},
        {m_sendPanel, "Panel2"},
        {m_sendButton, "Button3"},
        {m_receiveGroup, "GroupBox3"},
        {m_receiveLog, "revmemo"},
        {m_receivePanel, "Panel3"},
        {m_clearLogButton, "Button4"},
        {m_splitter, "Splitter1"},
        {m_bannerCaption, "StaticText5"},
        {m_creditLabel, "Label1"},
        {m_peerList, "ListBox1"},
        {m_clearPeersButton, "Button5"},
        {m_stopButton, "Button6"},
        {m_hexSendBox, "CheckBox1"},
        {m_hexDisplayBox, "CheckBox2"},
    };
    for (const auto &[control, name] : controls)
        control->setObjectName(QLatin1StringView(name));
}

// Every text the window shows, in the language installed now; again at each
// change of language.
void MainWindow::retranslate()
{
    setWindowTitle(applicationTitle());
    // The text given to tr is also the key its translation is found by: a changed text shows
    // untranslated until the translations follow.
    m_settingsGroup->setTitle(tr("参数设置"));
    m_peerAddressCaption->setText(tr("对方IP"));
    m_peerPortCaption->setText(tr("对方端口"));
    m_localAddressCaption->setText(tr("本地IP"));
    m_localPortCaption->setText(tr("本地端口"));
    m_startButton->setText(tr("启动"));
    m_stopButton->setText(tr("停止"));
    m_sendGroup->setTitle(tr("发送数据"));
    m_sendButton->setText(tr("发送"));
    m_hexSendBox->setText(tr("16进制发送"));
    m_quitButton->setText(tr("退出"));
    m_bannerCaption->setText(tr("服务器和客户端通用"));
    m_receiveGroup->setTitle(tr("接收数据"));
    m_clearLogButton->setText(tr("清空"));
    m_clearPeersButton->setText(tr("清空"));
    m_hexDisplayBox->setText(tr("16进制显示"));
    m_receiveLog->setToolTip(
        tr("右键菜单：显示统计、暂停显示、显示时间、显示来源、显示发送、16进制转储显示、文本编码、"
           "捕获、保存日志、图表\n"
           "命令行：--statistics --timestamps --show-sender --show-sent --hex-dump --encoding "
           "--capture"));
    m_sendBox->setToolTip(tr("右键菜单：定时发送…、文本编码\n"
                             "命令行：--data --hex-send --repeat --count --encoding"));
    // Comes last because it copies the captions and titles set above.
    nameInputsAfterCaptions();
}

// Screen readers name each input after the caption beside it or the group
// around it.
void MainWindow::nameInputsAfterCaptions()
{
    // The accessible names are copies, so they have to be set again whenever the captions change.
    const std::pair<QLabel *, QLineEdit *> captions[] = {
        {m_peerAddressCaption, m_peerAddressEdit},
        {m_peerPortCaption, m_peerPortEdit},
        {m_localAddressCaption, m_localAddressEdit},
        {m_localPortCaption, m_localPortEdit}};
    for (const auto &[caption, edit] : captions)
        edit->setAccessibleName(caption->text());
    m_sendBox->setAccessibleName(m_sendGroup->title());
    // The log and the list of senders share a name, the group's title; their accessible
    // descriptions tell them apart.
    m_receiveLog->setAccessibleName(m_receiveGroup->title());
    m_peerList->setAccessibleName(m_receiveGroup->title());
}

// The labels point at their boxes, for screen readers as for the keyboard.
void MainWindow::describeForAssistiveTools()
{
    m_peerAddressCaption->setBuddy(m_peerAddressEdit);
    m_peerPortCaption->setBuddy(m_peerPortEdit);
    m_localAddressCaption->setBuddy(m_localAddressEdit);
    m_localPortCaption->setBuddy(m_localPortEdit);
    // These descriptions do not go through tr, so setting them once is enough and a change of
    // language leaves them alone.
    m_receiveLog->setAccessibleDescription(QStringLiteral("Received datagrams"));
    m_peerList->setAccessibleDescription(QStringLiteral("Senders of received datagrams"));
    m_clearLogButton->setAccessibleDescription(QStringLiteral("Clear the received datagrams"));
    m_clearPeersButton->setAccessibleDescription(QStringLiteral("Clear the list of senders"));
}

void MainWindow::layOut()
{
    auto *sendLayout = new QVBoxLayout(m_sendGroup);
    setGroupMargins(sendLayout);
    auto *sendRow = new QHBoxLayout;
    sendRow->setSpacing(0);
    // The stretch of 1 gives the text box the row's spare width; the saved list beside it has none
    // and keeps to its own size.
    sendRow->addWidget(m_sendBox, 1);
    sendRow->addWidget(m_savedList);
    sendLayout->addLayout(sendRow, 1);
    sendLayout->addWidget(m_sendPanel);

    auto *receiveRow = new QHBoxLayout;
    receiveRow->setSpacing(0);
    receiveRow->addWidget(m_receiveLog, 1);
    receiveRow->addWidget(m_peerList);
    auto *receiveLayout = new QVBoxLayout(m_receiveGroup);
    setGroupMargins(receiveLayout);
    receiveLayout->addLayout(receiveRow, 1);
    receiveLayout->addWidget(m_receivePanel);

    // Adding a group makes the splitter its parent and owner. The order counts: the stretch
    // factors and sizes below go by position, 0 for the receive group and 1 for the send group.
    m_splitter->addWidget(m_receiveGroup);
    m_splitter->addWidget(m_sendGroup);
    // When the window is widened, the receive group takes the gain and the send group keeps its
    // width.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // The splitter scales these to the room it really has, so they set the proportion rather than
    // exact widths.
    m_splitter->setSizes({421, 264});

    auto *windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->setSpacing(0);
    windowLayout->addWidget(m_settingsGroup);
    // Only the splitter stretches; the settings above and the panels below keep their heights.
    windowLayout->addWidget(m_splitter, 1);
    windowLayout->addWidget(m_bottomPanel);
    windowLayout->addWidget(m_statisticsStrip);
}

void MainWindow::setUpTabOrder()
{
    const QList<QWidget *> order = {
        m_peerAddressEdit, m_peerPortEdit,   m_localAddressEdit, m_localPortEdit, m_startButton,
        m_stopButton,      m_sendBox,        m_sendButton,       m_hexSendBox,    m_quitButton,
        m_receiveLog,      m_clearLogButton, m_clearPeersButton, m_hexDisplayBox, m_peerList};
    // Each call links one neighbour to the next, so 15 controls need 14 calls, starting from the
    // second. A control added to the window needs its place in this list.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void MainWindow::connectHandlers()
{
    // Wraps a handler so that what it throws is dealt with in runReportingErrors: Qt does not
    // support exceptions that leave a slot and pass through its event loop. The inner function
    // copies the window's pointer and the handler, so it stays valid after this one returns.
    const auto guarded = [this](void (MainWindow::*handler)()) {
        return [this, handler] { runReportingErrors([&] { (this->*handler)(); }); };
    };
    connect(m_startButton, &QPushButton::clicked, this, guarded(&MainWindow::start));
    connect(m_quitButton, &QPushButton::clicked, this, guarded(&MainWindow::quit));
    connect(m_sendButton, &QPushButton::clicked, this, guarded(&MainWindow::send));
    connect(m_clearLogButton, &QPushButton::clicked, this, guarded(&MainWindow::clearLog));
    connect(m_clearPeersButton, &QPushButton::clicked, this, guarded(&MainWindow::clearPeers));
    connect(m_stopButton, &QPushButton::clicked, this, guarded(&MainWindow::stop));
    // While a send waits for its look-up, 退出 and 停止 still answer.
    HostLookupWait::setInputPassage([this](const QObject *receiver) {
        return receiver == m_quitButton || receiver == m_stopButton;
    });
    // A list view has a selection model only once it has a model, so the model must be set by now.
    // Setting another model later would leave this connection on the old selection.
    connect(m_peerList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, pick = guarded(&MainWindow::usePeer)] {
                // While the view itself alters the list, a changed selection is not the user's
                // pick and must not overwrite the peer boxes.
                if (!m_received->changingPeers())
                    pick();
            });
    connect(&m_features.endpoint, &UdpEndpoint::received, this, &MainWindow::showDatagram);
    // The dump is a form of hex display: choosing it ticks 16进制显示, and
    // unticking 16进制显示 ends it.
    m_features.hexDumpDisplay.setOnShownChanged([this](bool shown) {
        if (shown)
            m_hexDisplayBox->setChecked(true);
    });
    // The two links do not chase each other: showing the dump ticks the box, and a tick does
    // nothing here; unticking ends the dump, and its callback ignores false.
    connect(m_hexDisplayBox, &QCheckBox::toggled, this, [this](bool ticked) {
        if (!ticked)
            m_features.hexDumpDisplay.setShown(false);
    });
}

void MainWindow::setVisible(bool visible)
{
    // The flag goes up before the question, so neither a failure nor another call made meanwhile
    // asks a second time. Hiding the window and showing it again does not ask either, and leaves
    // what the user typed.
    if (visible && !m_localAddressAsked) {
        m_localAddressAsked = true;
        runReportingErrors([this] { askLocalAddress(); });
    }
    QWidget::setVisible(visible);
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Here the window has its frame, which the screen's room must take too.
    if (!m_placedOnScreen) {
        m_placedOnScreen = true;
        keepOnScreen(this);
    }
    QWidget::showEvent(event);
}

void MainWindow::changeEvent(QEvent *event)
{
    // Qt sends this event when a translator is installed or removed.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    // Passes on how much narrower than designed the window is: 30 pixels too narrow gives 30,
    // while a window at or above DesignedWidth gives 0.
    m_narrowPlaces->place(std::max(0, DesignedWidth - event->size().width()));
    QWidget::resizeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // 退出 answers even while a send waits for its look-up, so that send may still be further down
    // the call stack. Its wait is ended before the features are closed.
    HostLookupWait::giveUp();
    m_features.close();
    m_chart->close();
    QWidget::closeEvent(event);
}

void MainWindow::askLocalAddress()
{
    m_localAddress.ask(m_ipWatch, m_localAddressEdit, LocalAddressWait);
}

void MainWindow::quit()
{
    // Goes through closeEvent, so the button and the window frame's own close end things the same
    // way.
    close();
}

void MainWindow::start()
{
    // The order matters when a step throws: the port is read before the endpoint is switched on,
    // and the local boxes are locked only once it is on. After a failed start they can still be
    // edited.
    m_failures.run([this] {
        m_features.endpoint.setDefaultPort(integerOfBox(m_localPortEdit->text()));
        m_features.endpoint.setActive(true);
        m_localAddressEdit->setEnabled(false);
        m_localPortEdit->setEnabled(false);
    });
}

// A send that waits for its look-up is given up: nothing goes out.
void MainWindow::stop()
{
    HostLookupWait::giveUp();
    m_failures.run([this] {
        // The boxes are freed only after the endpoint is off, so they stay locked if switching it
        // off throws.
        m_features.endpoint.setActive(false);
        m_localAddressEdit->setEnabled(true);
        m_localPortEdit->setEnabled(true);
    });
}

void MainWindow::send()
{
    // The inner catch lets one outcome pass in silence; other errors go on to m_failures.
    m_failures.run([this] {
        try {
            sendFromBox();
        } catch (const net::SocketError &error) {
            // A look-up given up by 停止 or 退出 ends the send as the user
            // asked: no failure.
            if (error.code() != EINTR)
                throw;
        }
    });
}

void MainWindow::sendFromBox()
{
    // The payload is made before the destination is read, so a payload that throws stops the send
    // before the peer boxes are looked at. The view handed to send points into this local array,
    // which lives until the call returns. The features' sendOnce comes straight here, without the
    // EINTR test in send.
    const QByteArray payload = boxPayload();
    m_features.endpoint.send(destination(), std::string_view(payload.constData(), payload.size()));
}

QByteArray MainWindow::boxPayload() const
{
    // The tick is read at each call, so a repeated send follows a change made between two sends.
    const PayloadForm form = m_hexSendBox->isChecked() ? PayloadForm::Hex : PayloadForm::Text;
    return m_unencodableMarks->payload(m_features.payloadEncoder, form);
}

// The destination the boxes name now: the port's box is read before the
// address's, as a send reads them.
Destination MainWindow::destination() const
{
    // Needs a variable of its own: inside the braces below, the address would be read first.
    const std::int32_t port = integerOfBox(m_peerPortEdit->text());
    return {m_peerAddressEdit->text(), port};
}

PayloadForm MainWindow::displayForm() const
{
    return m_hexDisplayBox->isChecked() ? PayloadForm::Hex : PayloadForm::Text;
}

void MainWindow::showDatagram(const net::ReceivedDatagram &datagram)
{
    // An empty datagram leaves no line, and its sender is not listed either.
    if (datagram.payload.empty())
        return;
    // The test comes before addPeer, so a datagram held back by the pause does not add its sender
    // to the list here.
    if (m_features.displayPause.holdsReceived())
        return;
    // The sender is listed before the line is added, so it stays in the list if the line fails.
    // The display form is read for each datagram as it arrives.
    try {
        m_received->addPeer(datagram.sender);
        m_received->addLine(m_features.logFormat.deferred(datagram, displayForm()));
    } catch (...) {
        // A datagram that cannot be shown is dropped.
    }
}

void MainWindow::showReceived()
{
    m_received->showPending();
}

void MainWindow::usePeer()
{
    // The selection also changes when it is cleared; the boxes then keep what they hold.
    const QModelIndexList selected = m_peerList->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // The row serves as the index into peers, so the list and peers must keep the same order.
    const Destination peer = m_received->peers().destination(selected.first().row());
    // Only the boxes are filled; a send reads them afresh, so the pick takes effect with the next
    // one.
    m_peerAddressEdit->setText(peer.host);
    m_peerPortEdit->setText(QString::number(peer.port));
}

void MainWindow::clearLog()
{
    m_received->clearLog();
}

void MainWindow::clearPeers()
{
    m_received->clearPeers();
}

// Each box's menu keeps its own entries and adds what the features offer;
// the settings group's edit boxes offer the settings' entries after their own.
void MainWindow::offerMenus()
{
    const std::pair<QWidget *, MenuHost> hosts[] = {
        {m_receiveLog, MenuHost::ReceiveLog},  {m_sendBox, MenuHost::SendBox},
        {m_settingsGroup, MenuHost::Settings}, {m_peerAddressEdit, MenuHost::Settings},
        {m_peerPortEdit, MenuHost::Settings},  {m_localAddressEdit, MenuHost::Settings},
        {m_localPortEdit, MenuHost::Settings}};
    for (const auto &[widget, host] : hosts) {
        // With this policy Qt emits the signal instead of opening the control's own menu, which is
        // why makeMenu has to build the standard entries in.
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, widget, host](const QPoint &at) {
                    // The menu is made anew for each request, so its entries match the state at
                    // that moment. exec returns when the menu closes, and the pointer then deletes
                    // it.
                    std::unique_ptr<QMenu> menu(makeMenu(host, widget));
                    if (menu->isEmpty())
                        return;
                    // For a scroll area Qt gives the position relative to the viewport, not to the
                    // widget; mapping from the widget would shift the menu by the frame.
                    const auto *area = qobject_cast<QAbstractScrollArea *>(widget);
                    menu->exec((area ? area->viewport() : widget)->mapToGlobal(at));
                });
    }
}

// The caller owns the menu returned.
QMenu *MainWindow::makeMenu(MenuHost host, QWidget *owner)
{
    auto *edit = qobject_cast<QLineEdit *>(owner);
    // The host settles it for the two text boxes. Under Settings the owner decides: the peer port
    // box gets a line edit's standard menu, while the group, being no line edit, starts from an
    // empty one.
    QMenu *menu = host == MenuHost::ReceiveLog ? m_receiveLog->createStandardContextMenu()
        : host == MenuHost::SendBox            ? m_sendBox->createStandardContextMenu()
        : edit                                 ? edit->createStandardContextMenu()
                                               : new QMenu(this);
    if (edit)
        PasteCap::capMenu(menu, edit);
    // A list of its own, so that the chart and the language can join without changing the
    // features' list. Its order is the order in which they are asked for entries.
    QList<Feature *> offering = m_features.all();
    offering << m_chart;
    // The language is the application's, the same for every window.
    if (auto *application = qobject_cast<Application *>(QCoreApplication::instance()))
        offering << &application->language();
    addFeatureEntries(menu, offering, host, this, m_failures);
    return menu;
}
