// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/failurerule.h"

#include <QString>

#include <functional>

// The box in which a failed action tells the user so: no icon, one "OK" that
// Enter and Esc also press, centred on the screen, modal. Returns when closed.
// The informative text, where given, shows under the text.
void showFailureBox(const QString &text, const QString &informativeText = {});

// The box in which a failure that no handler caught is reported: an error
// icon and one OK. The program goes on afterwards.
void showErrorBox(const QString &text);

// Runs action; whatever it throws ends up in the error box.
void runReportingErrors(const std::function<void()> &action);

// The window's failure rule: "操作失败！" in the failure box, and under it
// the cause, on one line as the command line tells it, and the step that
// helps where the failure is explained.
class FailureBox : public FailureRule
{
public:
    void report(const QString &cause) override;
    void reportExplained(const QString &cause, const QString &step) override;
};
