// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "ui/applicationtitle.h"
#include "ui/interfacelanguage.h"

#include <QApplication>

// The application object: sets the title and icon, the names under which
// the settings are kept ($XDG_CONFIG_HOME/TamselUDP/tamseludp.conf), holds
// the window's language, and reports any exception that escapes an event
// handler in the error box instead of ending the program.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    InterfaceLanguage &language() { return m_language; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    InterfaceLanguage m_language;
};
