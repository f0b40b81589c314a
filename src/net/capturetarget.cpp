// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/capturetarget.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace net {

namespace {

// Writes a byte stream to a descriptor and keeps in memory whatever the descriptor will not take
// yet. New bytes go straight to the descriptor while nothing is queued; otherwise they join the
// end of the queue, which later pump or drain calls empty from the front. A FIFO without a reader
// leaves the descriptor invalid, and pumping retries the open. A stored error number ends all
// writing and empties the queue.
bool wouldWait(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

std::system_error CaptureTarget::openFailure(int error, const std::string &path)
{
    return std::system_error(error, std::generic_category(), "cannot write " + path);
}

CaptureTarget::CaptureTarget(std::string path)
    : m_path(std::move(path))
{
    struct stat status = {};
    const bool exists = ::stat(m_path.c_str(), &status) == 0;
    if (exists && S_ISFIFO(status.st_mode)) {
        // A FIFO with no reader refuses a writer that will not wait: ENXIO.
        if (!openFifo() && m_error != 0)
            throw openFailure(m_error, m_path);
        return;
    }
    // A path that stat cannot find takes the regular-file flags too, so that O_CREAT makes it.
    const int flags = exists && !S_ISREG(status.st_mode) ? O_WRONLY | O_NONBLOCK | O_CLOEXEC
                                                         : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    m_fd = FileDescriptor(::open(m_path.c_str(), flags, 0666));
    if (!m_fd.valid())
        throw openFailure(errno, m_path);
}

CaptureTarget::CaptureTarget(std::string path, FileDescriptor fd)
    : m_path(std::move(path))
    , m_fd(std::move(fd))
{
}

CaptureTarget CaptureTarget::standardOutput()
{
    const std::string name = "standard output";
    struct stat status = {};
    if (::fstat(STDOUT_FILENO, &status) != 0)
        throw openFailure(errno, name);
    // A pipe opened afresh has a state of its own, so it may stop waiting
    // without changing the descriptor that others share.
    FileDescriptor fd(S_ISFIFO(status.st_mode)
                          ? ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC)
                          : ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
    // ENXIO here means the pipe has no reader, which is reported as a broken pipe.
    if (!fd.valid())
        throw openFailure(errno == ENXIO ? EPIPE : errno, name);
    return CaptureTarget(name, std::move(fd));
}

bool CaptureTarget::openFifo()
{
    m_fd = FileDescriptor(::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (m_fd.valid())
        return true;
    // ENXIO leaves m_error at 0, which is how callers tell "no reader yet" from a real failure.
    if (errno != ENXIO)
        m_error = errno;
    return false;
}

// Clearing m_sent along with the queue keeps queued() from underflowing. The constant false lets
// callers fail and return in one statement.
bool CaptureTarget::fail(int error)
{
    m_error = error;
    m_queue.clear();
    m_sent = 0;
    return false;
}

std::optional<std::size_t> CaptureTarget::writeNow(const char *bytes, std::size_t size)
{
    std::size_t taken = 0;
    while (taken < size) {
        const ssize_t written = ::write(m_fd.get(), bytes + taken, size - taken);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && wouldWait(errno))
            break;
        if (written < 0) {
            fail(errno);
            return std::nullopt;
        }
        taken += std::size_t(written);
    }
    return taken;
}

bool CaptureTarget::write(const char *bytes, std::size_t size)
{
    if (m_error != 0)
        return false;
    // Bytes may bypass the queue only while it is empty; otherwise they would overtake older ones.
    if (queued() == 0 && m_fd.valid()) {
        const std::optional<std::size_t> taken = writeNow(bytes, size);
        if (!taken)
            return false;
        bytes += *taken;
        size -= *taken;
    }
    // Only the untaken rest counts: with 16 MiB less 100 bytes queued, 100 more fit and 101 spend
    // the target.
    if (queued() + size > MostQueued)
        return fail(QueueFull);
    m_queue.insert(m_queue.end(), bytes, bytes + size);
    return true;
}

bool CaptureTarget::pump()
{
    if (m_error != 0)
        return false;
    // Still having no reader is a success here, with the queue left as it is.
    if (!m_fd.valid() && !openFifo())
        return m_error == 0;
    if (queued() > 0) {
        const std::optional<std::size_t> taken = writeNow(m_queue.data() + m_sent, queued());
        if (!taken)
            return false;
        m_sent += *taken;
    }
    // Written bytes leave the queue once they are half of it.
    if (m_sent > 0 && m_sent >= m_queue.size() / 2) {
        m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(m_sent));
        m_sent = 0;
    }
    return true;
}

void CaptureTarget::drain(std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Without a descriptor there is nothing to poll, so a FIFO still lacking a reader ends the
    // loop at once.
    while (pump() && queued() > 0 && m_fd.valid()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watched{m_fd.get(), POLLOUT, 0};
        if (left.count() <= 0 || ::poll(&watched, 1, int(left.count())) <= 0)
            return;
    }
}

bool CaptureTarget::removed() const
{
    struct stat status = {};
    // Asking the open descriptor instead of the path means a renamed file does not count as
    // removed.
    return m_fd.valid() && ::fstat(m_fd.get(), &status) == 0 && status.st_nlink == 0;
}

} // namespace net
