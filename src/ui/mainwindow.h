// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/featureset.h"
#include "core/startoptions.h"
#include "ui/localaddressquery.h"
#include "ui/messageboxes.h"

#include "net/ipwatch.h"

#include <QWidget>

#include <chrono>
#include <memory>

class ChartEntry;
class NarrowPlaces;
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
class SavedPayloadList;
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
    // The width the window is laid out for; it is narrower only where its
    // screen is.
    static constexpr int DesignedWidth = 688;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The endpoint and the features beside the window.
    FeatureSet &features() { return m_features; }
    net::IpWatch &ipWatch() { return m_ipWatch; }
    // Whether the local address's look-up is still outstanding.
    bool lookingUpLocalAddress() const { return m_localAddress.waiting(); }

    // Shows the datagrams handled since the last batch.
    void showReceived();

    // The context menu of host as it opens now; the caller owns it. An edit
    // box given as owner keeps its own entries first.
    QMenu *makeMenu(MenuHost host, QWidget *owner = nullptr);

    // The first time, asks for the host's own address before the window
    // appears; see LocalAddressWait.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // How long the window waits, before it first appears, for the host's own
    // address: an answer or a failure within this time is in 本地IP or in the
    // error box before the window shows; a slower resolver has the window
    // appear first.
    static constexpr std::chrono::milliseconds LocalAddressWait{1000};

    friend void applyStartOptions(const StartOptions &options, MainWindow &window,
                                  std::unique_ptr<net::CaptureFile> captureFile);

    void nameControls();
    void retranslate();
    void nameInputsAfterCaptions();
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
    QByteArray boxPayload() const;
    Destination destination() const;
    PayloadForm displayForm() const;
    void showDatagram(const net::ReceivedDatagram &datagram);
    // A click on a sender makes it the destination.
    void usePeer();
    void clearLog();
    void clearPeers();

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
    QLabel *m_bannerCaption;
    QLabel *m_creditLabel;
    QListView *m_peerList;
    QPushButton *m_clearPeersButton;
    QPushButton *m_stopButton;
    QCheckBox *m_hexSendBox;
    QCheckBox *m_hexDisplayBox;

    FailureBox m_failures;
    FeatureSet m_features;
    LocalAddressQuery m_localAddress;
    StatisticsStrip *m_statisticsStrip = nullptr;
    ChartEntry *m_chart = nullptr;
    UnencodableMarks *m_unencodableMarks = nullptr;
    ReceiveView *m_received = nullptr;
    SavedPayloadList *m_savedList = nullptr;
    bool m_localAddressAsked = false;
    bool m_placedOnScreen = false;
    std::unique_ptr<NarrowPlaces> m_narrowPlaces;
};
