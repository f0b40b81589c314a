// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/sourceaddress.h"

#include "net/filedescriptor.h"

#include <sys/socket.h>

namespace net {

SocketAddress sourceAddressFor(const SocketAddress &destination)
{
    if (!destination.hasAddress())
        return {};
    const FileDescriptor probe(::socket(destination.family(), SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (probe.get() < 0
        || ::connect(probe.get(), destination.sockaddrData(), destination.sockaddrLength()) != 0)
        return {};
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(probe.get(), reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return {};
    SocketAddress source =
        SocketAddress::fromSockaddr(reinterpret_cast<sockaddr *>(&local), length);
    source.setPort(0);
    return source;
}

} // namespace net
