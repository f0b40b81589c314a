#include "net/udpserver.h"

#include "net/handover.h"
#include "net/listener.h"
#include "net/socketerror.h"
#include "net/udpsocket.h"

#include <cerrno>

#include <sys/socket.h>

namespace net {

struct UdpServer::Impl
{
    explicit Impl(UdpServer &owner) : self(owner) {}

    void open();
    void close();
    void handle(const Datagram &datagram);

    UdpServer &self;
    std::int32_t defaultPort = 0;
    std::vector<SocketHandle> bindings;
    ReadEvent onRead;
    HostLookup lookup = systemLookup;
    HandOver handOver;
    const HandOver::Runner runner = [this](const Datagram &datagram) { handle(datagram); };
    // Declared after the socket, so the listener goes first.
    FileDescriptor socket;
    std::unique_ptr<Listener> listener;
    int handlersRunning = 0;
    bool closing = false;
};

void UdpServer::Impl::open()
{
    SocketHandle binding;
    binding.Port = static_cast<std::uint16_t>(defaultPort);
    FileDescriptor bound = openBoundUdpSocket(binding.Port);
    auto started = std::make_unique<Listener>(bound.get(), handOver, BufferSize);
    setBroadcast(bound.get(), BroadcastEnabled);

    socket = std::move(bound);
    listener = std::move(started);
    bindings.assign(1, std::move(binding));
}

void UdpServer::Impl::close()
{
    if (closing)
        return; // a read handler run by the closing under way asked again
    if (handlersRunning > 0)
        throw SocketError(EDEADLK, "the endpoint cannot be closed from its own read handler");
    closing = true;
    listener->stop(runner);
    listener.reset();
    ::shutdown(socket.get(), SHUT_WR); // errors ignored: a UDP socket is not connected
    socket.reset();
    bindings.clear();
    closing = false;
}

void UdpServer::Impl::handle(const Datagram &datagram)
{
    SocketHandle &binding = bindings.front();
    binding.PeerIP = datagram.sender.toString();
    binding.PeerPort = datagram.senderPort;
    if (!onRead)
        return;
    ++handlersRunning;
    try {
        onRead(self, datagram.data, binding);
    } catch (...) {
        // the handler's failures end with it
    }
    --handlersRunning;
}

UdpServer::UdpServer() : d(std::make_unique<Impl>(*this)) {}

UdpServer::~UdpServer()
{
    if (!Active())
        return;
    try {
        d->close();
    } catch (...) {
        // only refused from inside a read handler, where destruction is wrong anyway
    }
}

std::int32_t UdpServer::DefaultPort() const { return d->defaultPort; }
void UdpServer::setDefaultPort(std::int32_t port) { d->defaultPort = port; }

bool UdpServer::Active() const { return d->listener != nullptr; }

void UdpServer::setActive(bool active)
{
    if (active == Active())
        return;
    if (active)
        d->open();
    else
        d->close();
}

const std::vector<SocketHandle> &UdpServer::Bindings() const { return d->bindings; }

std::uint16_t UdpServer::boundPort() const
{
    return d->socket.valid() ? localPort(d->socket.get()) : 0;
}

int UdpServer::receiveBufferSize() const
{
    return d->socket.valid() ? receiveQueueSize(d->socket.get()) : 0;
}

void UdpServer::setOnUDPRead(ReadEvent handler) { d->onRead = std::move(handler); }

void UdpServer::send(std::string_view host, std::int32_t port, std::string_view payload)
{
    const Ipv4Address address = resolveHost(host, d->lookup);
    if (!Active())
        d->open();
    sendDatagram(d->socket.get(), address, static_cast<std::uint16_t>(port), payload);
}

void UdpServer::setHostLookup(HostLookup lookup) { d->lookup = std::move(lookup); }

int UdpServer::handOverFd() const { return d->handOver.fd(); }

void UdpServer::runPendingHandOver() { d->handOver.runPending(d->runner); }

} // namespace net
