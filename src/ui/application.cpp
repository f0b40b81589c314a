// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/application.h"

#include "ui/messageboxes.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("tamseludp"));
    setApplicationDisplayName(applicationTitle());
    setDesktopFileName(QStringLiteral("tamseludp"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tamseludp.png")));
    // The window speaks Chinese; Qt's own texts (standard menus, dialogs) follow.
    auto *qtTexts = new QTranslator(this);
    if (qtTexts->load(QStringLiteral("qtbase_zh_CN"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    runReportingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
