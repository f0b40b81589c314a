#include "udpserver.h"

#include "socketerror.h"

#include <cerrno>

// Placeholder until the endpoint lands: every operation reports failure.
namespace net {

struct UdpServer::Impl
{
    std::int32_t defaultPort = 0;
    std::vector<SocketHandle> bindings;
    ReadEvent onRead;
    HostLookup lookup = systemLookup;
};

UdpServer::UdpServer() : d(std::make_unique<Impl>()) {}
UdpServer::~UdpServer() = default;
std::int32_t UdpServer::DefaultPort() const { return d->defaultPort; }
void UdpServer::setDefaultPort(std::int32_t port) { d->defaultPort = port; }
bool UdpServer::Active() const { return false; }
void UdpServer::setActive(bool active)
{
    if (active)
        throw SocketError(ENOSYS, "not implemented");
}
const std::vector<SocketHandle> &UdpServer::Bindings() const { return d->bindings; }
std::uint16_t UdpServer::boundPort() const { return 0; }
void UdpServer::setOnUDPRead(ReadEvent handler) { d->onRead = std::move(handler); }
void UdpServer::send(std::string_view, std::int32_t, std::string_view)
{
    throw SocketError(ENOSYS, "not implemented");
}
void UdpServer::setHostLookup(HostLookup lookup) { d->lookup = std::move(lookup); }
int UdpServer::handOverFd() const { return -1; }
void UdpServer::runPendingHandOver() {}

} // namespace net
