// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/eventfd.h"

#include "net/socketerror.h"

#include <cerrno>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace net {

FileDescriptor makeEventFd()
{
    FileDescriptor fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!fd.valid())
        throw SocketError::fromErrno();
    return fd;
}

void signalEventFd(int fd) noexcept
{
    const std::uint64_t one = 1;
    // EAGAIN only when the counter is at its maximum: readable anyway.
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) { }
}

void drainEventFd(int fd) noexcept
{
    std::uint64_t count = 0;
    // One read resets the counter; EAGAIN means it was zero already.
    while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) { }
}

} // namespace net
