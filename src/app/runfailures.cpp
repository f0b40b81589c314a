// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/runfailures.h"

#include "app/quitonsignal.h"

// Turns each reported cause into one line on standard error, then calls the stored callback
// whether or not the line could be written.
RunFailures::RunFailures(std::function<void()> afterwards)
    : m_afterwards(std::move(afterwards))
{
}

void RunFailures::report(const QString &cause)
{
    const QString line = QStringLiteral("tamseludp: ") + causeOnOneLine(cause) + u'\n';
    m_errors.write(line.toLocal8Bit(), terminationFd());
    m_afterwards();
}
