// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/integertext.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

// The integer a box's text holds, read by the one integer rule; throws
// std::invalid_argument when it holds none.
inline std::int32_t integerOfBox(const QString &text)
{
    const auto number = net::integerFromText(text.toLocal8Bit().toStdString());
    if (!number)
        throw std::invalid_argument("not an integer");
    return *number;
}
