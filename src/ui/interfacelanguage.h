// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"
#include "core/language.h"

#include <QObject>
#include <QTranslator>

#include <optional>

// The language the window speaks: Chinese, in which its texts are written,
// or English from the program's catalogue; Qt's own texts (standard menus,
// dialog buttons) follow from Qt's Chinese catalogue, or stay English. It
// owns both translators, switches them at once (every widget is told to take
// its texts anew) and keeps the remembered choice. On the settings menu it
// offers 语言 / Language.
class InterfaceLanguage : public QObject, public Feature
{
    Q_OBJECT

public:
    // Starts in Chinese; needs the application object.
    explicit InterfaceLanguage(QObject *parent = nullptr);

    // The settings key of the remembered choice.
    static constexpr char SettingsKey[] = "language";
    // The choice remembered from a run before, if any.
    static std::optional<Language> remembered();

    // At start: given (--language) if any, else the remembered choice, else
    // Chinese. Remembers nothing.
    void start(std::optional<Language> given);
    // Switches at once, for this run only.
    void use(Language language);
    // Switches at once and remembers the choice for the runs after.
    void choose(Language language);
    Language current() const { return m_current; }

    QList<MenuEntry> menuEntries(MenuHost host) override;

private:
    QTranslator m_english;
    QTranslator m_qtChinese;
    Language m_current = Language::Chinese;
};
