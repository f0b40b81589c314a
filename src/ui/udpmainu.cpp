/*
 * Defines the global Form1 pointer, null at start, and TForm1's members: Button2Click() closes the
 * window, showEvent() defers to QWidget, and the other handlers have empty bodies.
 */
#include "udpmainu.h"

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent) : QWidget(parent) {}
TForm1::~TForm1() = default;
void TForm1::Button1Click() {}
void TForm1::FormShow() {}
void TForm1::Button2Click() { close(); }
void TForm1::Button4Click() {}
void TForm1::Button3Click() {}
void TForm1::IdUDPServer1UDPRead(net::UdpServer &, std::string_view, const net::SocketHandle &) {}
void TForm1::Button5Click() {}
void TForm1::ListBox1Click() {}
void TForm1::Button6Click() {}
void TForm1::showEvent(QShowEvent *event) { QWidget::showEvent(event); }
