// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/language.h"

// Turns a language into its code and back; languageNamed compares with what codeOf gives, so both
// share one spelling, and case matters.
std::optional<Language> languageNamed(const QString &code)
{
    if (code == codeOf(Language::Chinese))
        return Language::Chinese;
    if (code == codeOf(Language::English))
        return Language::English;
    return std::nullopt;
}

QString codeOf(Language language)
{
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh");
}
