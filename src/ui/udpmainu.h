// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "ui/arrivalstamp.h"
#include "ui/hexcodec.h"
#include "ui/ratemeter.h"
#include "ui/statisticsstrip.h"
#include "ui/udpendpoint.h"

#include "net/ipwatch.h"

#include <QElapsedTimer>
#include <QTimer>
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
class RepeatTimer;
class SendBox;

// The main window: the UDP endpoint's controls, the send box, the receive log
// and the list of senders.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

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
    // What the window adds to its controls, each off until asked for.
    void setStatisticsShown(bool shown);
    bool statisticsShown() const;
    void setTimestampsShown(bool shown) { m_timestamps = shown; }
    bool timestampsShown() const { return m_timestamps; }
    // Each of these ends in the failure box when it fails, changing nothing.
    void startCapture(const QString &path);
    void stopCapture();
    void saveLog(const QString &path);
    void startRepeat(const QString &intervalText, const QString &countText);
    void stopRepeat();
    bool repeating() const;

    // The counts as the statistics strip shows them, taken now.
    StatisticsStrip::Figures statistics() const;
    void resetStatistics();

    // The context menus of the receive log and the send box; the caller owns them.
    QMenu *makeLogMenu();
    QMenu *makeSendMenu();

    StatisticsStrip *statisticsStrip = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void nameControls();
    void describeForAssistiveTools();
    void layOut();
    void setUpTabOrder();
    void connectHandlers();
    void connectAdditions();
    void sendFromBox();
    void repeatBeat();
    void refreshStatistics();
    void askToSaveLog();
    void askToCapture();
    void askToRepeat();

    ReceiveView *m_received = nullptr;
    bool m_shown = false;
    bool m_timestamps = false;
    ArrivalStamp m_arrivalStamp;
    RepeatTimer *m_repeat = nullptr;
    QTimer m_statisticsRefresh;
    QElapsedTimer m_clock;
    RateMeter m_receiveRate;
    qint64 m_shownAtReset = 0;
};

extern TForm1 *Form1;
