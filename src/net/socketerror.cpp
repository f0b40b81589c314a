// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/socketerror.h"

#include <cerrno>
#include <cstring>

namespace net {

namespace {

std::string formatMessage(int code, const std::string &description)
{
    return "Socket Error # " + std::to_string(code) + "\r\n" + description;
}

} // namespace

SocketError::SocketError(int code, const std::string &description)
    : std::runtime_error(formatMessage(code, description))
    , m_code(code)
{
}

SocketError SocketError::fromErrno()
{
    const int code = errno;
    return SocketError(code, std::strerror(code));
}

} // namespace net
