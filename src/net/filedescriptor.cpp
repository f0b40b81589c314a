// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/filedescriptor.h"

#include <unistd.h>

namespace net {

void FileDescriptor::reset(int fd) noexcept
{
    if (m_fd >= 0)
        ::close(m_fd); // errors ignored: the descriptor is gone either way
    m_fd = fd;
}

} // namespace net
