// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

#include <stdexcept>

// A template refused, or one that cannot be expanded: "at character 7:
// unknown field {foo}", the place counted from 1 in the template's text.
class TemplateError : public std::invalid_argument
{
public:
    TemplateError(qsizetype at, const QString &reason)
        : std::invalid_argument(
            QStringLiteral("at character %1: %2").arg(at + 1).arg(reason).toStdString())
        , m_at(at)
    {
    }

    // The place at fault in the template's text, from 0.
    qsizetype at() const { return m_at; }

private:
    qsizetype m_at = 0;
};
