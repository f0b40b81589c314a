#pragma once

#include "net/udpserver.h"

#include <QObject>
#include <QSocketNotifier>

#include <string_view>

// The UDP endpoint as the window sees it: a net::UdpServer together with its
// bridge into Qt's event loop. Whenever the loop runs (modal boxes' loops
// included), waiting hand-overs are taken and each datagram is emitted as
// UDPRead on this object's thread, one at a time and in order of receipt.
class UdpEndpoint : public QObject
{
    Q_OBJECT

public:
    explicit UdpEndpoint(QObject *parent = nullptr);
    // Closes an open endpoint while the bridge still stands.
    ~UdpEndpoint() override;

    std::int32_t DefaultPort() const { return m_server.DefaultPort(); }
    void setDefaultPort(std::int32_t port) { m_server.setDefaultPort(port); }
    bool Active() const { return m_server.Active(); }
    void setActive(bool active) { m_server.setActive(active); }
    const std::vector<net::SocketHandle> &Bindings() const { return m_server.Bindings(); }

    void send(std::string_view host, std::int32_t port, std::string_view payload)
    {
        m_server.send(host, port, payload);
    }

    std::uint16_t boundPort() const { return m_server.boundPort(); }
    int receiveBufferSize() const { return m_server.receiveBufferSize(); }
    void setHostLookup(net::HostLookup lookup) { m_server.setHostLookup(std::move(lookup)); }

signals:
    // The bytes and the binding are the endpoint's and are valid only while
    // the connected slots run; a slot must not close the endpoint.
    void UDPRead(UdpEndpoint &sender, std::string_view data, const net::SocketHandle &binding);

private:
    net::UdpServer m_server;
    // Declared after the server, so it goes first.
    QSocketNotifier m_handOver;
};
