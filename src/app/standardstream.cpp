// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/standardstream.h"

#include <QByteArray>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool wouldWait(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

StandardStream::StandardStream(int fd)
    : m_fd(fd)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || S_ISREG(status.st_mode))
        return;
    m_socket = S_ISSOCK(status.st_mode);
    if (m_socket)
        return;
    // Opened afresh, a pipe or a device has a state of its own. A pipe with
    // no reader cannot be opened (ENXIO): the shared descriptor then tells
    // EPIPE at the first write.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    m_own = net::FileDescriptor(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (m_own.valid())
        m_fd = m_own.get();
}

qint64 StandardStream::writeSome(const char *bytes, qint64 size)
{
    if (m_socket)
        return ::send(m_fd, bytes, std::size_t(size), MSG_DONTWAIT | MSG_NOSIGNAL);
    return ::write(m_fd, bytes, std::size_t(size));
}

StandardStream::Outcome StandardStream::write(const QByteArray &bytes, int stopFd)
{
    qint64 taken = 0;
    while (taken < bytes.size()) {
        const qint64 written = writeSome(bytes.constData() + taken, bytes.size() - taken);
        if (written >= 0) {
            taken += written;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (!wouldWait(errno)) {
            m_error = errno;
            return Outcome::Failed;
        }
        pollfd watched[2] = {{m_fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
        if (::poll(watched, stopFd >= 0 ? 2 : 1, -1) > 0 && watched[1].revents != 0)
            return Outcome::Stopped;
    }
    return Outcome::Written;
}

void StandardStream::writeWithoutWaiting(const QByteArray &bytes)
{
    if (m_own.valid() || m_socket) {
        [[maybe_unused]] const qint64 written = writeSome(bytes.constData(), bytes.size());
        return;
    }
    // The shared descriptor: written only when it takes the bytes now.
    pollfd watched{m_fd, POLLOUT, 0};
    struct stat status = {};
    const bool regular = ::fstat(m_fd, &status) == 0 && S_ISREG(status.st_mode);
    if (regular || (::poll(&watched, 1, 0) > 0 && (watched.revents & POLLOUT) != 0)) {
        [[maybe_unused]] const qint64 written = writeSome(bytes.constData(), bytes.size());
    }
}
