// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/arrivaltimes.h"
#include "core/autoreply.h"
#include "core/boundendpoint.h"
#include "core/capture.h"
#include "core/encodingchoice.h"
#include "core/hexcodec.h"
#include "core/hexdumpdisplay.h"
#include "ui/localaddressquery.h"
#include "core/loglineformat.h"
#include "core/logsaver.h"
#include "ui/messageboxes.h"
#include "core/networkoptions.h"
#include "core/payloadencoder.h"
#include "core/repeatsend.h"
#include "core/sendfile.h"
#include "core/senders.h"
#include "core/sentlines.h"
#include "core/statistics.h"
#include "core/udpendpoint.h"

#include "net/ipwatch.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QListView;
class QMenu;
class ReceiveView;
class SendBox;
class StatisticsStrip;
class UnencodableMarks;

// The main window: the UDP endpoint's controls, the send box, the receive log
// and the list of senders.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    UdpEndpoint &endpoint() { return IdUDPServer1; }
    net::IpWatch &ipWatch() { return IdIPWatch1; }

    QGroupBox *GroupBox1;
    QLineEdit *rip;
    QLabel *StaticText1;
    QLabel *StaticText2;
    QLineEdit *rprt;
    QLabel *StaticText3;
    QLabel *StaticText4;
    QLineEdit *locip;
    QLineEdit *locprt;
    net::IpWatch IdIPWatch1;
    QPushButton *Button1;
    QGroupBox *GroupBox2;
    SendBox *sndmemo;
    QWidget *Panel1;
    QPushButton *Button2;
    QWidget *Panel2;
    QPushButton *Button3;
    QGroupBox *GroupBox3;
    QPlainTextEdit *revmemo;
    QWidget *Panel3;
    QPushButton *Button4;
    QSplitter *Splitter1;
    UdpEndpoint IdUDPServer1;
    QLabel *StaticText5;
    QLabel *Label1;
    QListView *ListBox1;
    QPushButton *Button5;
    QPushButton *Button6;
    QCheckBox *CheckBox1;
    QCheckBox *CheckBox2;

public slots:
    void Button1Click();
    void FormShow();
    void Button2Click();
    void Button4Click();
    void Button3Click();
    void IdUDPServer1UDPRead(UdpEndpoint &Sender, const net::ReceivedDatagram &AData);
    void Button5Click();
    void ListBox1Click();
    void Button6Click();

    // Shows the datagrams handled since the last batch.
    void showReceived();

public:
    // Beside the window's controls. Each feature starts off and offers its
    // entries on the menus; a new one is one member here and one line in
    // the list of features.
    FailureBox failures;
    LogLineFormat logFormat;
    PayloadEncoder payloadEncoder;
    EncodingChoice encodingChoice;
    Statistics statistics;
    ArrivalTimes arrivalTimes;
    Capture capture;
    LogSaver logSaver;
    RepeatSend repeatSend;
    SendFile sendFile;
    AutoReply autoReply;
    SentLines sentLines;
    Senders senders;
    HexDumpDisplay hexDumpDisplay;
    BoundEndpoint boundEndpoint;
    NetworkOptions networkOptions;
    LocalAddressQuery localAddress;
    StatisticsStrip *statisticsStrip = nullptr;
    UnencodableMarks *unencodableMarks = nullptr;

    // The context menu of host as it opens now; the caller owns it. An edit
    // box given as owner keeps its own entries first.
    QMenu *makeMenu(MenuHost host, QWidget *owner = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void nameControls();
    void describeForAssistiveTools();
    void layOut();
    void setUpTabOrder();
    void connectHandlers();
    void offerMenus();
    void sendFromBox();

    ReceiveView *m_received = nullptr;
    QList<Feature *> m_features;
    bool m_shown = false;
};
