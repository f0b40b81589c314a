// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/startoptions.h"

#include <QString>
#include <QStringList>

// What the program does after reading its command line.
struct CommandLine
{
    // Stopped: a signal came while a file that the options name was read;
    // options holds what was read before it.
    enum class Outcome { Start, ShowHelp, ShowVersion, Fail, Stopped };

    Outcome outcome = Outcome::Start;
    StartOptions options; // for Start
    QString output;       // for ShowHelp and ShowVersion: the text for stdout;
                          // for Fail: one line for stderr
};

// The exit status of a command line that cannot be followed.
inline constexpr int badCommandLineStatus = 2;

// Reads arguments, the program's name first, with Qt's own options already
// taken out by the application object. Never prints and never exits.
CommandLine parseCommandLine(const QStringList &arguments);

// The text that --help prints: usage, every option and the exit statuses.
QString helpText();

// The text that --version prints: "tamseludp <version>".
QString versionText();
