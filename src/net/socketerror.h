// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <stdexcept>
#include <string>

namespace net {

// A failure of the socket layer, with the layer's own error number.
// what() reads "Socket Error # <code>\r\n<description>".
class SocketError : public std::runtime_error
{
public:
    SocketError(int code, const std::string &description);

    int code() const noexcept { return m_code; }

    // The error of the last failed system call (errno).
    static SocketError fromErrno();

private:
    int m_code;
};

} // namespace net
