#include "ui/udpendpoint.h"

UdpEndpoint::UdpEndpoint(QObject *parent)
    : QObject(parent)
    , m_handOver(m_server.handOverFd(), QSocketNotifier::Read)
{
    m_server.setOnUDPRead(
        [this](net::UdpServer &, std::string_view data, const net::SocketHandle &binding) {
            emit UDPRead(*this, data, binding);
        });
    connect(&m_handOver, &QSocketNotifier::activated, this,
            [this] { m_server.runPendingHandOver(); });
}

UdpEndpoint::~UdpEndpoint()
{
    try {
        m_server.setActive(false);
    } catch (...) {
        // only refused from inside a read handler, where destruction is wrong anyway
    }
}
