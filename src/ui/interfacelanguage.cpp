// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/interfacelanguage.h"

#include "ui/applicationtitle.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QSettings>

#include <stdexcept>

InterfaceLanguage::InterfaceLanguage(QObject *parent)
    : QObject(parent)
{
    // Embedded in the program by the build; Qt's own comes with Qt's
    // translations package.
    if (!m_english.load(QStringLiteral(":/i18n/tamseludp_en.qm")))
        qWarning("tamseludp: the English catalogue is missing");
    if (m_qtChinese.load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_qtChinese);
}

std::optional<Language> InterfaceLanguage::remembered()
{
    return languageNamed(QSettings().value(QLatin1StringView(SettingsKey)).toString());
}

void InterfaceLanguage::start(std::optional<Language> given)
{
    use(given ? *given : remembered().value_or(Language::Chinese));
}

void InterfaceLanguage::use(Language language)
{
    if (language == m_current)
        return;
    m_current = language;
    QTranslator &leaving = language == Language::English ? m_qtChinese : m_english;
    QTranslator &coming = language == Language::English ? m_english : m_qtChinese;
    QCoreApplication::removeTranslator(&leaving);
    if (!coming.isEmpty())
        QCoreApplication::installTranslator(&coming);
    // The window system shows it beside window titles that differ from it.
    QGuiApplication::setApplicationDisplayName(applicationTitle());
}

// A choice that cannot be remembered changes nothing.
void InterfaceLanguage::choose(Language language)
{
    QSettings settings;
    settings.setValue(QLatin1StringView(SettingsKey), codeOf(language));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error("cannot write the settings file");
    use(language);
}

// The entry and the languages' names read the same in either language, so
// that a reader of either finds them.
QList<MenuEntry> InterfaceLanguage::menuEntries(MenuHost host)
{
    if (host != MenuHost::Settings)
        return {};
    const auto choice = [this](const QString &name, Language language) {
        return MenuEntry::toggle(name, m_current == language, [this, language](bool on) {
            if (on)
                choose(language);
        });
    };
    return {MenuEntry::choicesOf(QStringLiteral("语言 / Language"),
                                 {choice(QStringLiteral("中文"), Language::Chinese),
                                  choice(QStringLiteral("English"), Language::English)})};
}
