#include "net/listener.h"

#include "net/socketerror.h"

#include <system_error>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace net {

Listener::Listener(int socket, HandOver &handOver, std::size_t bufferSize)
    : m_socket(socket)
    , m_handOver(handOver)
    , m_buffer(bufferSize)
    , m_wake(makeEventFd())
{
    m_handOver.listenerStarting();
    try {
        m_thread = std::thread([this] { loop(); });
    } catch (const std::system_error &error) {
        m_handOver.listenerEnded();
        throw SocketError(error.code().value(), error.what());
    }
}

Listener::~Listener()
{
    if (m_thread.joinable())
        stop([](const Datagram &) {});
}

void Listener::stop(const HandOver::Runner &run)
{
    requestStop();
    m_handOver.runUntilListenerEnded(run);
    m_thread.join();
}

void Listener::requestStop()
{
    m_stop = true;
    signalEventFd(m_wake.get());
}

bool Listener::stopRequested() const
{
    return m_stop;
}

void Listener::loop() noexcept
{
    pollfd watched[2] = {{m_socket, POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
    while (!stopRequested()) {
        watched[0].revents = watched[1].revents = 0;
        if (::poll(watched, 2, WaitSliceMs) <= 0 || watched[0].revents == 0)
            continue;
        if (stopRequested())
            break;
        try {
            receiveOne();
        } catch (...) {
            // a datagram that cannot be handed over is dropped
        }
    }
    m_handOver.listenerEnded();
}

void Listener::receiveOne()
{
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC reports a datagram's real length, so one longer than the
    // buffer is told apart and dropped whole; MSG_DONTWAIT keeps a datagram
    // that vanished since the wait from blocking the thread.
    const ssize_t length = ::recvfrom(m_socket, m_buffer.data(), m_buffer.size(),
                                      MSG_TRUNC | MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr *>(&from), &fromLength);
    if (length < 0 || static_cast<std::size_t>(length) > m_buffer.size())
        return; // receive errors (a refused earlier send among them) and long datagrams
    const Datagram datagram{std::string_view(m_buffer.data(), static_cast<std::size_t>(length)),
                            Ipv4Address::fromNetworkOrder(from.sin_addr.s_addr),
                            ntohs(from.sin_port)};
    m_handOver.deliver(datagram);
}

} // namespace net
