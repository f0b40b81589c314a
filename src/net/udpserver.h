#pragma once

#include "net/hostlookup.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// One bound socket of the endpoint: its local address and port, and the
// sender of the datagram being handled.
struct SocketHandle
{
    std::string IP;          // local address; empty means every IPv4 address
    std::uint16_t Port = 0;  // local port as asked for (0: the system chooses)
    std::string PeerIP;      // sender of the datagram being handled, dotted decimal
    std::uint16_t PeerPort = 0;
};

// A UDP endpoint that listens and sends on one IPv4 socket bound to every
// local address. While it is open, a listener thread receives datagrams and
// hands each one to the main thread, waiting until OnUDPRead has run there.
//
// The main thread learns that a hand-over waits through handOverFd(), which
// becomes readable; it then calls runPendingHandOver(). All other members are
// for the main thread only.
class UdpServer
{
public:
    using ReadEvent = std::function<void(UdpServer &sender, std::string_view data,
                                         const SocketHandle &binding)>;

    UdpServer();
    ~UdpServer(); // closes an open endpoint first
    UdpServer(const UdpServer &) = delete;
    UdpServer &operator=(const UdpServer &) = delete;

    // Local port of the next opening; only its low 16 bits are bound.
    std::int32_t DefaultPort() const;
    void setDefaultPort(std::int32_t port);

    bool Active() const;
    // true opens the endpoint (throws SocketError and stays closed on failure);
    // false closes it, running pending hand-overs until the listener has ended.
    // Neither does anything when the state would not change.
    void setActive(bool active);

    static constexpr int BufferSize = 8192;
    static constexpr bool BroadcastEnabled = false;
    static constexpr bool ThreadedEvent = false;

    // The current binding while open, none while closed.
    const std::vector<SocketHandle> &Bindings() const;
    // The port the socket is bound to while open (the system's choice for 0).
    std::uint16_t boundPort() const;
    // The socket's receive queue as the system granted it while open (the
    // endpoint asks for a large one; the system caps it), 0 while closed.
    int receiveBufferSize() const;

    void setOnUDPRead(ReadEvent handler);

    // Sends payload as one datagram to host:port (low 16 bits of port), from
    // the bound socket, opening the endpoint first when it is closed. The host
    // is resolved before the endpoint is opened. Throws on every failure,
    // including a short send.
    void send(std::string_view host, std::int32_t port, std::string_view payload);

    // The look-up that send uses for names; the system resolver by default.
    void setHostLookup(HostLookup lookup);

    // Readable while a hand-over waits for the main thread.
    int handOverFd() const;
    // Runs the waiting hand-over, if any, on the calling (main) thread.
    // OnUDPRead must not close the endpoint it is called from (setActive(false)
    // throws SocketError there, except while the endpoint is closing anyway).
    void runPendingHandOver();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace net
