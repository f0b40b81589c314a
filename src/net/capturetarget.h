// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/filedescriptor.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

namespace net {

// Where a capture's bytes go: a regular file, a device, a FIFO or standard
// output. A regular file is written as the bytes come. Anything else is
// written without waiting: a FIFO is opened once a reader has opened it (see
// pump()), and what the target does not take at once is queued, up to
// MostQueued bytes, until it does. The first failure spends the object.
//
// Meant for one thread.
class CaptureTarget
{
public:
    static constexpr std::size_t MostQueued = 16 * 1024 * 1024;
    // The errno of a queue that would grow past MostQueued.
    static constexpr int QueueFull = ENOBUFS;

    // Creates path, or empties it when it is a regular file; a FIFO with no
    // reader yet is opened later. Throws std::system_error when path cannot
    // be opened for writing.
    explicit CaptureTarget(std::string path);
    // Standard output, through a descriptor of its own. Throws
    // std::system_error when it is closed or a pipe with no reader.
    static CaptureTarget standardOutput();
    // What is thrown when path cannot be opened for writing: "cannot write
    // <path>" with the errno error.
    static std::system_error openFailure(int error, const std::string &path);

    CaptureTarget(CaptureTarget &&) noexcept = default;
    CaptureTarget &operator=(CaptureTarget &&) noexcept = default;

    // Writes bytes, or queues what the target does not take now. False when
    // the target has failed, now or before.
    bool write(const char *bytes, std::size_t size);
    // Opens a FIFO whose reader has come and writes what is queued, as far
    // as the target takes it now. False when the target has failed.
    bool pump();
    // Writes what is queued, waiting at most patience for the target to
    // take it; what is left then is dropped.
    void drain(std::chrono::milliseconds patience);

    // A FIFO that no reader has opened yet.
    bool waitingForReader() const noexcept { return !m_fd.valid() && m_error == 0; }
    // The descriptor written to; -1 while waiting for a reader.
    int descriptor() const noexcept { return m_fd.get(); }
    std::size_t queued() const noexcept { return m_queue.size() - m_sent; }
    // Whether the file has been removed since it was opened.
    bool removed() const;
    int error() const noexcept { return m_error; }
    const std::string &path() const noexcept { return m_path; }

private:
    CaptureTarget(std::string path, FileDescriptor fd);
    bool openFifo();
    bool fail(int error);
    // Writes as much as the target takes without waiting: how much that
    // was, or nothing once the target has failed.
    std::optional<std::size_t> writeNow(const char *bytes, std::size_t size);

    std::string m_path;
    FileDescriptor m_fd;
    std::vector<char> m_queue;
    std::size_t m_sent = 0; // of m_queue
    int m_error = 0;
};

} // namespace net
