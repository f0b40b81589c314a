// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

// What the user is told of any failed action, in the window's language.
inline QString operationFailed()
{
    return QCoreApplication::translate("FailureRule", "操作失败！");
}

// How a failed user action reaches the user. Each action runs whole under
// run(): a failure skips the steps after it and is reported once. The window
// reports in its failure box, with the cause and the step that helps;
// without a window the failure is one line on standard error.
class FailureRule
{
public:
    virtual ~FailureRule() = default;

    // Runs action; false when it threw, the failure reported.
    bool run(const std::function<void()> &action);
    // Reports a failure met outside run(), such as in a timer's work. cause
    // says what failed, for those forms that show it.
    virtual void report(const QString &cause) = 0;
    // Reports a failure whose cause the user is told, with the step that
    // helps (or empty); as any other failure unless overridden.
    virtual void reportExplained(const QString &cause, const QString &step)
    {
        Q_UNUSED(step);
        report(cause);
    }
};

// A cause as one line: the socket layer's causes span two
// ("Socket Error # 105\r\nNo buffer space available"), told as
// "Socket Error # 105: No buffer space available".
QString causeOnOneLine(const QString &cause);

// Reports each failure as "tamseludp: <cause>" on standard error.
class StandardErrorFailures : public FailureRule
{
public:
    void report(const QString &cause) override;
};
