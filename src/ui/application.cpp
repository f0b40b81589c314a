// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/application.h"

#include "ui/messageboxes.h"

#include <QIcon>

// Sets the application's names and icon, and runs each event's delivery inside runReportingErrors,
// so that a handler's exception does not unwind through Qt's event loop.
Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("TamselUDP"));
    setApplicationName(QStringLiteral("tamseludp"));
    setApplicationDisplayName(applicationTitle());
    setDesktopFileName(QStringLiteral("tamseludp"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tamseludp.png")));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    // Stays false when the handler throws: the event then counts as not handled.
    bool handled = false;
    runReportingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
