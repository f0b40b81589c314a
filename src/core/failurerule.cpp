// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/failurerule.h"

#include "core/explainedsocketerror.h"
#include "core/templateerror.h"

#include <QRegularExpression>

#include <cstdio>
#include <exception>

bool FailureRule::run(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const ExplainedSocketError &error) {
        reportExplained(QString::fromLocal8Bit(error.what()), error.step());
    } catch (const TemplateError &error) {
        // A malformed field is told where it is.
        reportExplained(QString::fromUtf8(error.what()), {});
    } catch (const std::exception &error) {
        report(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        report(QStringLiteral("unknown failure"));
    }
    return false;
}

void StandardErrorFailures::report(const QString &cause)
{
    std::fputs(QStringLiteral("tamseludp: %1\n").arg(cause).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

QString causeOnOneLine(const QString &cause)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    return QString(cause).replace(lineBreaks, QStringLiteral(": "));
}
