// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

// The program's name on its window, its boxes and the taskbar.
inline QString applicationTitle()
{
    return QStringLiteral("TamselUDP测试软件");
}
