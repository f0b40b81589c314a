// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Standard input, output and error that were closed when the program
// started are opened on /dev/null, so that no descriptor the program opens
// later (the signal pipe, a socket) takes their place: input then reads
// nothing and output goes nowhere. Called first thing in main.
void openClosedStandardDescriptors();
// Whether standard input was closed when openClosedStandardDescriptors() ran.
bool standardInputWasClosed();
