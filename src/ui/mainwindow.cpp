// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/mainwindow.h"

#include "ui/application.h"
#include "core/boxinteger.h"
#include "ui/featuremenu.h"
#include "ui/logbox.h"
#include "ui/pastecap.h"
#include "ui/hexreadstop.h"
#include "core/payloadtext.h"
#include "core/peerentry.h"
#include "ui/porttip.h"
#include "ui/receiveview.h"
#include "ui/sendbox.h"
#include "ui/statisticsstrip.h"
#include "ui/unencodablemarks.h"

#include "net/receiveddatagram.h"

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
#include <QVBoxLayout>

namespace {

PayloadForm formOf(const QCheckBox *hexBox)
{
    return hexBox->isChecked() ? PayloadForm::Hex : PayloadForm::Text;
}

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

QLabel *makeStaticText(QWidget *parent, const QRect &geometry, const QString &caption)
{
    auto *label = new QLabel(caption, parent);
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton *makeButton(QWidget *parent, const QRect &geometry, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QCheckBox *makeCheckBox(QWidget *parent, const QRect &geometry, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setGeometry(geometry);
    return box;
}

// A strip that holds controls at fixed places and draws nothing itself.
QWidget *makePanel(QWidget *parent, int height)
{
    auto *panel = new QWidget(parent);
    panel->setFixedHeight(height);
    return panel;
}

template <typename Box = QPlainTextEdit>
Box *makeTextBox(QWidget *parent)
{
    auto *box = new Box(parent);
    box->setFont(textBoxFont());
    // Every line runs left to right, whatever it holds: no text can move
    // the start of its line.
    QTextOption option = box->document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    box->document()->setDefaultTextOption(option);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    return box;
}

// The destination the boxes name now: the port's box is read before the
// address's, as a send reads them.
SendDestination destinationIn(const QLineEdit *address, const QLineEdit *port)
{
    const std::int32_t portNumber = integerOfBox(port->text());
    return {address->text().toLocal8Bit().toStdString(), portNumber};
}

// Aligned children of a group box fill what its frame and caption leave free;
// the style decides how much that is.
void setGroupMargins(QLayout *layout)
{
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent)
    , encodingChoice(logFormat, payloadEncoder)
    , statistics({[this] { return IdUDPServer1.counters(); },
                  [this] { IdUDPServer1.resetCounters(); },
                  [this] { return m_received->log().shownEntries(); }})
    , arrivalTimes(logFormat)
    , capture(IdUDPServer1, failures)
    , logSaver([this] { return revmemo->document()->toRawText(); })
    , repeatSend([this] { sendFromBox(); }, failures)
    , sendFile(IdUDPServer1, failures, [this] { return destinationIn(rip, rprt); })
    , autoReply(IdUDPServer1, payloadEncoder)
    , sentLines(
          IdUDPServer1, logFormat, [this] { return formOf(CheckBox2); },
          [this](const LogEntry &entry) { m_received->addEntry(entry, false); })
    , senders(logFormat, sentLines)
    , hexDumpDisplay(logFormat)
    , boundEndpoint(IdUDPServer1, statistics)
    , networkOptions(IdUDPServer1, [this] { return locip->text(); })
    , m_features({&statistics, &arrivalTimes, &senders, &sentLines, &hexDumpDisplay,
                  &encodingChoice, &boundEndpoint, &capture, &logSaver, &repeatSend, &sendFile,
                  &autoReply, &networkOptions})
{
    setWindowTitle(applicationTitle());
    setFont(windowFont());
    move(194, 113);
    resize(688, 446);

    GroupBox1 = new QGroupBox(QStringLiteral("参数设置"), this);
    GroupBox1->setFixedHeight(81);
    rip = makeEdit(GroupBox1, {88, 24, 140, 21});
    StaticText1 = makeStaticText(GroupBox1, {24, 24, 38, 17}, QStringLiteral("对方IP"));
    StaticText2 = makeStaticText(GroupBox1, {24, 48, 52, 17}, QStringLiteral("对方端口"));
    rprt = makeEdit(GroupBox1, {88, 48, 140, 21}, QStringLiteral("8000"));
    StaticText3 = makeStaticText(GroupBox1, {280, 24, 38, 17}, QStringLiteral("本地IP"));
    StaticText4 = makeStaticText(GroupBox1, {280, 48, 52, 17}, QStringLiteral("本地端口"));
    locip = makeEdit(GroupBox1, {344, 24, 140, 21});
    locprt = makeEdit(GroupBox1, {344, 48, 140, 21}, QStringLiteral("8000"));
    Button1 = makeButton(GroupBox1, {504, 32, 75, 25}, QStringLiteral("启动"));

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);

    GroupBox2 = new QGroupBox(QStringLiteral("发送数据"));
    sndmemo = makeTextBox<SendBox>(GroupBox2);
    Panel1 = makePanel(this, 41);
    Button2 = makeButton(Panel1, {568, 8, 75, 25}, QStringLiteral("退出"));
    Panel2 = makePanel(GroupBox2, 41);
    Button3 = makeButton(Panel2, {160, 8, 75, 25}, QStringLiteral("发送"));

    GroupBox3 = new QGroupBox(QStringLiteral("接收数据"));
    auto *log = makeTextBox<LogBox>(GroupBox3);
    log->takeLogFonts();
    revmemo = log;
    revmemo->setPlainText(QStringLiteral("\n"));
    Panel3 = makePanel(GroupBox3, 41);
    Button4 = makeButton(Panel3, {64, 8, 75, 25}, QStringLiteral("清空"));

    StaticText5 = makeStaticText(Panel1, {24, 8, 112, 17}, QStringLiteral("服务器和客户端通用"));
    QPalette maroon = StaticText5->palette();
    maroon.setColor(QPalette::WindowText, QColor(128, 0, 0));
    StaticText5->setPalette(maroon);
    Label1 = makeStaticText(Panel1, {288, 24, 150, 13}, QStringLiteral("Power By: tamseludp.org"));
    Label1->setEnabled(false);

    ListBox1 = new QListView(GroupBox3);
    ListBox1->setFixedWidth(155);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    Button5 = makeButton(Panel3, {296, 8, 75, 25}, QStringLiteral("清空"));
    Button6 = makeButton(GroupBox1, {592, 32, 75, 25}, QStringLiteral("停止"));
    CheckBox1 = makeCheckBox(Panel2, {24, 16, 89, 17}, QStringLiteral("16进制发送"));
    CheckBox2 = makeCheckBox(Panel3, {160, 16, 89, 17}, QStringLiteral("16进制显示"));

    m_received = new ReceiveView(revmemo, ListBox1, this);
    new PasteCap({rip, rprt, locip, locprt}, this);
    statisticsStrip = new StatisticsStrip(statistics, this);
    unencodableMarks = new UnencodableMarks(sndmemo);
    new PortTip(locprt, boundEndpoint);
    statistics.addNotesOf(m_features);
    new HexReadStop(sndmemo, CheckBox1, payloadEncoder, statistics, this);

    nameControls();
    describeForAssistiveTools();
    layOut();
    setUpTabOrder();
    connectHandlers();
    offerMenus();
    rip->setFocus();
}

MainWindow::~MainWindow()
{
    // The endpoint's last hand-overs still find every control in place.
    IdUDPServer1.setActive(false);
}

void MainWindow::nameControls()
{
    setObjectName(QStringLiteral("Form1"));
    const std::pair<QWidget *, const char *> controls[] = {
        {GroupBox1, "GroupBox1"},
        {rip, "rip"},
        {StaticText1, "StaticText1"},
        {StaticText2, "StaticText2"},
        {rprt, "rprt"},
        {StaticText3, "StaticText3"},
        {StaticText4, "StaticText4"},
        {locip, "locip"},
        {locprt, "locprt"},
        {Button1, "Button1"},
        {GroupBox2, "GroupBox2"},
        {sndmemo, "sndmemo"},
        {Panel1, "Panel1"},
        {Button2, "Button2"},
        {Panel2, "Panel2"},
        {Button3, "Button3"},
        {GroupBox3, "GroupBox3"},
        {revmemo, "revmemo"},
        {Panel3, "Panel3"},
        {Button4, "Button4"},
        {Splitter1, "Splitter1"},
        {StaticText5, "StaticText5"},
        {Label1, "Label1"},
        {ListBox1, "ListBox1"},
        {Button5, "Button5"},
        {Button6, "Button6"},
        {CheckBox1, "CheckBox1"},
        {CheckBox2, "CheckBox2"},
    };
    for (const auto &[control, name] : controls)
        control->setObjectName(QLatin1StringView(name));
}

// Screen readers name each input after the caption beside it or the group
// around it; the labels point at their boxes for the same reason.
void MainWindow::describeForAssistiveTools()
{
    const std::pair<QLabel *, QLineEdit *> captions[] = {
        {StaticText1, rip}, {StaticText2, rprt}, {StaticText3, locip}, {StaticText4, locprt}};
    for (const auto &[caption, edit] : captions) {
        caption->setBuddy(edit);
        edit->setAccessibleName(caption->text());
    }
    sndmemo->setAccessibleName(GroupBox2->title());
    revmemo->setAccessibleName(GroupBox3->title());
    ListBox1->setAccessibleName(GroupBox3->title());
    revmemo->setAccessibleDescription(QStringLiteral("Received datagrams"));
    ListBox1->setAccessibleDescription(QStringLiteral("Senders of received datagrams"));
    Button4->setAccessibleDescription(QStringLiteral("Clear the received datagrams"));
    Button5->setAccessibleDescription(QStringLiteral("Clear the list of senders"));
    revmemo->setToolTip(QStringLiteral(
        "右键菜单：显示统计、显示时间、显示来源、显示发送、16进制转储显示、文本编码、捕获、保存日志"
        "\n"
        "命令行：--statistics --timestamps --show-sender --show-sent --hex-dump --encoding "
        "--capture"));
    sndmemo->setToolTip(QStringLiteral("右键菜单：定时发送…、文本编码\n"
                                       "命令行：--data --hex-send --repeat --count --encoding"));
}

void MainWindow::layOut()
{
    auto *sendLayout = new QVBoxLayout(GroupBox2);
    setGroupMargins(sendLayout);
    sendLayout->addWidget(sndmemo, 1);
    sendLayout->addWidget(Panel2);

    auto *receiveRow = new QHBoxLayout;
    receiveRow->setSpacing(0);
    receiveRow->addWidget(revmemo, 1);
    receiveRow->addWidget(ListBox1);
    auto *receiveLayout = new QVBoxLayout(GroupBox3);
    setGroupMargins(receiveLayout);
    receiveLayout->addLayout(receiveRow, 1);
    receiveLayout->addWidget(Panel3);

    Splitter1->addWidget(GroupBox3);
    Splitter1->addWidget(GroupBox2);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({421, 264});

    auto *windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->setSpacing(0);
    windowLayout->addWidget(GroupBox1);
    windowLayout->addWidget(Splitter1, 1);
    windowLayout->addWidget(Panel1);
    windowLayout->addWidget(statisticsStrip);
}

void MainWindow::setUpTabOrder()
{
    const QList<QWidget *> order = {rip,     rprt,    locip,   locprt,    Button1,
                                    Button6, sndmemo, Button3, CheckBox1, Button2,
                                    revmemo, Button4, Button5, CheckBox2, ListBox1};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void MainWindow::connectHandlers()
{
    const auto guarded = [this](void (MainWindow::*handler)()) {
        return [this, handler] { runReportingErrors([&] { (this->*handler)(); }); };
    };
    connect(Button1, &QPushButton::clicked, this, guarded(&MainWindow::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guarded(&MainWindow::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guarded(&MainWindow::Button3Click));
    connect(Button4, &QPushButton::clicked, this, guarded(&MainWindow::Button4Click));
    connect(Button5, &QPushButton::clicked, this, guarded(&MainWindow::Button5Click));
    connect(Button6, &QPushButton::clicked, this, guarded(&MainWindow::Button6Click));
    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, listClick = guarded(&MainWindow::ListBox1Click)] {
                if (!m_received->changingPeers())
                    listClick();
            });
    connect(&IdUDPServer1, &UdpEndpoint::UDPRead, this, &MainWindow::IdUDPServer1UDPRead);
}

void MainWindow::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        runReportingErrors([this] { FormShow(); });
    }
    QWidget::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    for (Feature *feature : m_features)
        feature->close();
    QWidget::closeEvent(event);
}

void MainWindow::FormShow()
{
    localAddress.ask(IdIPWatch1, locip);
}

void MainWindow::Button2Click()
{
    close();
}

void MainWindow::Button1Click()
{
    failures.run([this] {
        IdUDPServer1.setDefaultPort(integerOfBox(locprt->text()));
        IdUDPServer1.setActive(true);
        locip->setEnabled(false);
        locprt->setEnabled(false);
    });
}

void MainWindow::Button6Click()
{
    failures.run([this] {
        IdUDPServer1.setActive(false);
        locip->setEnabled(true);
        locprt->setEnabled(true);
    });
}

void MainWindow::Button3Click()
{
    failures.run([this] { sendFromBox(); });
}

void MainWindow::sendFromBox()
{
    const QByteArray payload = unencodableMarks->payload(payloadEncoder, formOf(CheckBox1));
    const SendDestination destination = destinationIn(rip, rprt);
    IdUDPServer1.send(destination.host, destination.port,
                      std::string_view(payload.constData(), payload.size()));
}

void MainWindow::IdUDPServer1UDPRead(UdpEndpoint &Sender, const net::ReceivedDatagram &AData)
{
    Q_UNUSED(Sender);
    if (AData.payload.empty())
        return;
    try {
        m_received->addPeer(AData.sender);
        m_received->addLine(logFormat.deferred(AData, formOf(CheckBox2)));
    } catch (...) {
        // A datagram that cannot be shown is dropped.
    }
}

void MainWindow::showReceived()
{
    m_received->showPending();
}

void MainWindow::ListBox1Click()
{
    const QModelIndexList selected = ListBox1->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const Destination destination =
        splitPeerEntry(m_received->peers().entry(selected.first().row()));
    rip->setText(destination.host);
    rprt->setText(destination.port);
}

void MainWindow::Button4Click()
{
    m_received->clearLog();
}

void MainWindow::Button5Click()
{
    m_received->clearPeers();
}

// Each box's menu keeps its own entries and adds what the features offer;
// the settings group's edit boxes offer the settings' entries after their own.
void MainWindow::offerMenus()
{
    const std::pair<QWidget *, MenuHost> hosts[] = {
        {revmemo, MenuHost::ReceiveLog}, {sndmemo, MenuHost::SendBox},
        {GroupBox1, MenuHost::Settings}, {rip, MenuHost::Settings},
        {rprt, MenuHost::Settings},      {locip, MenuHost::Settings},
        {locprt, MenuHost::Settings}};
    for (const auto &[widget, host] : hosts) {
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, widget, host](const QPoint &at) {
                    std::unique_ptr<QMenu> menu(makeMenu(host, widget));
                    if (menu->isEmpty())
                        return;
                    const auto *area = qobject_cast<QAbstractScrollArea *>(widget);
                    menu->exec((area ? area->viewport() : widget)->mapToGlobal(at));
                });
    }
}

QMenu *MainWindow::makeMenu(MenuHost host, QWidget *owner)
{
    auto *edit = qobject_cast<QLineEdit *>(owner);
    QMenu *menu = host == MenuHost::ReceiveLog ? revmemo->createStandardContextMenu()
        : host == MenuHost::SendBox            ? sndmemo->createStandardContextMenu()
        : edit                                 ? edit->createStandardContextMenu()
                                               : new QMenu(this);
    if (edit)
        PasteCap::capMenu(menu, edit);
    addFeatureEntries(menu, m_features, host, this, failures);
    return menu;
}
