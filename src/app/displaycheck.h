// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// What the environment says of a display, read before Qt starts.
struct DisplayEnvironment
{
    QString display;        // DISPLAY
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString platform;       // QT_QPA_PLATFORM

    static DisplayEnvironment current();
};

// Whether the window may find somewhere to show: a display in the
// environment, or a platform named by -platform or QT_QPA_PLATFORM (which
// Qt then tries). arguments are the program's, its name first.
bool displayExpected(const QStringList &arguments, const DisplayEnvironment &environment);

// The line told when there is none.
QString noDisplayLine();

// While it lives, a platform that Qt cannot start ends the program with
// noDisplayLine() and status 1, instead of Qt's abort, and Qt's own
// complaints about platform plug-ins are kept back.
class PlatformFailureGuard
{
public:
    PlatformFailureGuard();
    ~PlatformFailureGuard();
    PlatformFailureGuard(const PlatformFailureGuard &) = delete;
    PlatformFailureGuard &operator=(const PlatformFailureGuard &) = delete;
};
