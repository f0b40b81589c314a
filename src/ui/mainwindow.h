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

#include <memory>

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
struct StartOptions;

namespace net {
class CaptureFile;
}

// The main window: the UDP endpoint's controls, the send box, the receive log
// and the list of senders.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    UdpEndpoint &endpoint() { return m_endpoint; }
    net::IpWatch &ipWatch() { return m_ipWatch; }

    // Shows the datagrams handled since the last batch.
    void showReceived();

private:
    // Declared before the features: some are built with the endpoint.
    QGroupBox *m_settingsGroup;
    QLineEdit *m_peerAddressEdit;
    QLabel *m_peerAddressCaption;
    QLabel *m_peerPortCaption;
    QLineEdit *m_peerPortEdit;
    QLabel *m_localAddressCaption;
    QLabel *m_localPortCaption;
    QLineEdit *m_localAddressEdit;
    QLineEdit *m_localPortEdit;
    net::IpWatch m_ipWatch;
    QPushButton *m_startButton;
    QGroupBox *m_sendGroup;
    SendBox *m_sendBox;
    QWidget *m_bottomPanel;
    QPushButton *m_quitButton;
    QWidget *m_sendPanel;
    QPushButton *m_sendButton;
    QGroupBox *m_receiveGroup;
    QPlainTextEdit *m_receiveLog;
    QWidget *m_receivePanel;
    QPushButton *m_clearLogButton;
    QSplitter *m_splitter;
    UdpEndpoint m_endpoint;
    QLabel *m_bannerCaption;
    QLabel *m_creditLabel;
    QListView *m_peerList;
    QPushButton *m_clearPeersButton;
    QPushButton *m_stopButton;
    QCheckBox *m_hexSendBox;
    QCheckBox *m_hexDisplayBox;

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
    friend void applyStartOptions(const StartOptions &options, MainWindow &form,
                                  std::unique_ptr<net::CaptureFile> captureFile);

    void nameControls();
    void describeForAssistiveTools();
    void layOut();
    void setUpTabOrder();
    void connectHandlers();
    void offerMenus();

    void askLocalAddress();
    void start();
    void stop();
    void quit();
    void send();
    void sendFromBox();
    void showDatagram(const net::ReceivedDatagram &datagram);
    // A click on a sender makes it the destination.
    void usePeer();
    void clearLog();
    void clearPeers();

    ReceiveView *m_received = nullptr;
    QList<Feature *> m_features;
    bool m_shown = false;
};
