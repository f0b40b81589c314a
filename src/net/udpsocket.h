// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/ipv4address.h"

#include <cstdint>
#include <string_view>

namespace net {

// Owns one file descriptor and closes it when it goes.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor &&other) noexcept
        : m_fd(other.release())
    {
    }
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const noexcept { return m_fd; }
    bool valid() const noexcept { return m_fd >= 0; }
    int release() noexcept
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the descriptor held (errors ignored) and takes fd instead.
    void reset(int fd = -1) noexcept;

private:
    int m_fd = -1;
};

// The receive queue the endpoint asks the system for; the system may cap it.
inline constexpr int RequestedReceiveBuffer = 4 * 1024 * 1024;

// An IPv4 UDP socket (close-on-exec) bound to every local address at port
// (0: the system chooses), with no address reuse and a receive queue of
// requestedQueue bytes asked for. Every receive reports the datagram's
// arrival time, its destination address and the socket's drop count (see
// receiveDatagram). Throws SocketError when it cannot be made or bound.
FileDescriptor openBoundUdpSocket(std::uint16_t port, int requestedQueue = RequestedReceiveBuffer);

// Sets SO_BROADCAST; throws SocketError on failure.
void setBroadcast(int socket, bool enabled);

// The port a socket is bound to; 0 when it cannot be told.
std::uint16_t localPort(int socket) noexcept;

// The receive queue size the system reports for a socket (SO_RCVBUF).
int receiveQueueSize(int socket) noexcept;

// How many datagrams the system has dropped at a socket since it was made,
// its queue being full; 0 when it cannot be told.
std::uint32_t socketDropCount(int socket) noexcept;

// Sends payload as one datagram, without flags. Throws SocketError when the
// system refuses or sends fewer bytes than the payload holds.
void sendDatagram(int socket, Ipv4Address address, std::uint16_t port, std::string_view payload);

// A non-blocking, close-on-exec eventfd; throws SocketError on failure.
FileDescriptor makeEventFd();
// Makes an eventfd readable.
void signalEventFd(int fd) noexcept;
// Reads an eventfd's counter back to zero; never blocks.
void drainEventFd(int fd) noexcept;

} // namespace net
