// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/socketerror.h"

#include <QString>

// A failure of the socket layer that the user is told the cause of, with the
// step that helps where one is known (in the window's language, or empty).
// The window shows them under "操作失败！"; without a window it is reported
// as any other SocketError.
class ExplainedSocketError : public net::SocketError
{
public:
    ExplainedSocketError(const net::SocketError &error, QString step)
        : net::SocketError(error)
        , m_step(std::move(step))
    {
    }

    const QString &step() const { return m_step; }

private:
    QString m_step;
};
