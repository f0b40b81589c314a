// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/startoptions.h"

#include "net/capturefile.h"

#include <memory>

class MainWindow;

// Puts the start options into the window's boxes and, for a listening port,
// presses 启动 as a user would. A port that cannot be opened shows the usual
// failure box and leaves the window as it was. The capture goes into
// captureFile when given (opened for options.captureFile), else into a file
// opened here.
void applyStartOptions(const StartOptions &options, MainWindow &window,
                       std::unique_ptr<net::CaptureFile> captureFile = nullptr);
