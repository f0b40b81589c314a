// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/readtoend.h"

#include "net/filedescriptor.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Waits until fd has something to read (or its end); false once stopFd is
// readable first.
bool waitForInput(int fd, int stopFd)
{
    pollfd watched[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, stopFd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return true; // the read that follows tells the failure
        }
        if (watched[1].revents != 0)
            return false;
        if (watched[0].revents != 0)
            return true;
    }
}

} // namespace

ReadToEnd readToEnd(int fd, qint64 most, int stopFd)
{
    ReadToEnd result;
    char buffer[16384];
    while (result.bytes.size() < most) {
        if (!waitForInput(fd, stopFd)) {
            result.stopped = true;
            break;
        }
        const std::size_t wanted =
            std::size_t(std::min<qint64>(sizeof buffer, most - result.bytes.size()));
        const ssize_t got = ::read(fd, buffer, wanted);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (got < 0) {
            result.error = errno;
            break;
        }
        if (got == 0)
            break;
        result.bytes.append(buffer, got);
    }
    return result;
}

ReadToEnd readFileToEnd(const QString &path, qint64 most, int stopFd)
{
    // Without O_NONBLOCK, opening a FIFO waits for its writer unwatched.
    const net::FileDescriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
        ReadToEnd failed;
        failed.error = errno;
        return failed;
    }
    return readToEnd(file.get(), most, stopFd);
}
