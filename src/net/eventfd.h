// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/filedescriptor.h"

namespace net {

// A non-blocking, close-on-exec eventfd; throws SocketError on failure.
FileDescriptor makeEventFd();
// Makes an eventfd readable.
void signalEventFd(int fd) noexcept;
// Reads an eventfd's counter back to zero; never blocks.
void drainEventFd(int fd) noexcept;

} // namespace net
