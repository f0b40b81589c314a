// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/runfailures.h"

#include <QRegularExpression>

RunFailures::RunFailures(std::function<void()> afterwards)
    : m_afterwards(std::move(afterwards))
{
}

void RunFailures::report(const QString &cause)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    StandardErrorFailures::report(QString(cause).replace(lineBreaks, QStringLiteral(": ")));
    m_afterwards();
}
