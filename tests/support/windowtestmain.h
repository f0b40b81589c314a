// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "ui/application.h"

#include <QTest>

// main() for tests of the window: the program's own application object, which
// stays alive when a test closes its last window.
#define TAMSEL_WINDOW_TEST_MAIN(TestClass) \
    int main(int argc, char *argv[]) \
    { \
        Application app(argc, argv); \
        app.setQuitOnLastWindowClosed(false); \
        TestClass test; \
        return QTest::qExec(&test, argc, argv); \
    }
