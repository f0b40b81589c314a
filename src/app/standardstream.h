// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/filedescriptor.h"

#include <QByteArray>

// Standard output or error, written so that the program never waits on a
// reader unwatched: a pipe, FIFO or terminal is written through a
// descriptor of its own that does not block (the one that others share
// keeps its state), a socket with sends that do not block. A regular file
// is written as it is.
class StandardStream
{
public:
    enum class Outcome { Written, Stopped, Failed };

    // fd: STDOUT_FILENO or STDERR_FILENO.
    explicit StandardStream(int fd);

    // Writes all of bytes, waiting for the stream to take them until stopFd
    // (-1: none) becomes readable: then the rest is abandoned.
    Outcome write(const QByteArray &bytes, int stopFd);
    // Writes what the stream takes at once; the rest is dropped.
    void writeWithoutWaiting(const QByteArray &bytes);
    // The errno of the write that failed.
    int error() const { return m_error; }

private:
    // Bytes taken, or -1 with errno set.
    qint64 writeSome(const char *bytes, qint64 size);

    int m_fd = -1;
    net::FileDescriptor m_own;
    bool m_socket = false;
    int m_error = 0;
};
