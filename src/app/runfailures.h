// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "app/standardstream.h"
#include "core/failurerule.h"

#include <functional>

#include <unistd.h>

// The failure rule without a window: each failure is one line on standard
// error (abandoned should a signal come while it waits), and then
// afterwards() runs (which ends the run).
class RunFailures : public FailureRule
{
public:
    explicit RunFailures(std::function<void()> afterwards);

    // The socket layer's causes span two lines; they are told on one.
    void report(const QString &cause) override;

private:
    std::function<void()> m_afterwards;
    StandardStream m_errors{STDERR_FILENO};
};
