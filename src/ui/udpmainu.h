#pragma once

#include "ui/hexcodec.h"

#include "net/ipwatch.h"
#include "net/udpserver.h"

#include <QByteArray>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QListView;
class PeerListModel;
class QTimer;
class ReceiveLog;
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
    net::UdpServer IdUDPServer1;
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
    void IdUDPServer1UDPRead(net::UdpServer &Sender, std::string_view AData,
                             const net::SocketHandle &ABinding);
    void Button5Click();
    void ListBox1Click();
    void Button6Click();

    // Shows the datagrams handled since the last batch.
    void showReceived();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void nameControls();
    void describeForAssistiveTools();
    void layOut();
    void setUpTabOrder();
    void connectHandlers();

    PeerListModel *m_peers = nullptr;
    QStringList m_pendingPeers;
    ReceiveLog *m_log = nullptr;
    QTimer *m_receiveBatch = nullptr;
    bool m_shown = false;
    bool m_changingPeers = false;
};

extern TForm1 *Form1;
