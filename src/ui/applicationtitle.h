// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QCoreApplication>
#include <QString>

// The program's name on its window, its boxes and the taskbar, in the
// window's language.
inline QString applicationTitle()
{
    return QCoreApplication::translate("Application", "TamselUDP测试软件");
}
