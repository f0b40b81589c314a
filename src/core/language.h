// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

#include <optional>

// The languages the window speaks: Chinese, in which its texts are written,
// and English from the program's catalogue.
enum class Language { Chinese, English };

// "zh" and "en", as --language and the remembered choice name them; nothing
// for any other text.
std::optional<Language> languageNamed(const QString &code);
QString codeOf(Language language);
