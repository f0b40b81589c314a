// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "ui/application.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// main() for tests of the window: the program's own application object, which
// stays alive when a test closes its last window. Settings (the remembered
// language, Qt's own of its file dialogs) go to a folder of the test's own,
// removed after it, so that no test reads or writes the user's.
#define TAMSEL_WINDOW_TEST_MAIN(TestClass) \
    int main(int argc, char *argv[]) \
    { \
        QTemporaryDir settingsHome; \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsHome.path())); \
        Application app(argc, argv); \
        app.setQuitOnLastWindowClosed(false); \
        TestClass test; \
        return QTest::qExec(&test, argc, argv); \
    }
