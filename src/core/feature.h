// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

// The menus on which features offer their entries.
enum class MenuHost { ReceiveLog, SendBox, Settings };

// One entry a feature offers on a menu. It only describes: the window turns
// it into an action and, where the entry asks for something first, a dialog,
// and runs what the entry does under its failure rule. Its texts are in the
// window's language as the menu opens: the feature's tr().
struct MenuEntry
{
    enum class Kind {
        Action,
        Toggle,
        AskSavePath,
        AskOpenPath,
        AskNumbers,
        AskText,
        AskLine,
        Choices
    };

    Kind kind = Kind::Action;
    QString text;
    bool checked = false; // Toggle: its state as the menu opens
    // Action: runs with false; Toggle: runs with the new state.
    std::function<void(bool)> run;
    // AskSavePath, AskOpenPath: the file dialog's title, name filter and (for
    // saving) the suffix added to a bare name; runs with the path chosen.
    // AskText: the editor's title.
    QString dialogTitle;
    QString nameFilter;
    QString defaultSuffix;
    std::function<void(const QString &)> withPath;
    // AskNumbers: a caption, a name for screen readers and a first text for
    // each number; runs with the numbers, read by the window's integer rule.
    struct NumberField
    {
        QString caption;
        QString accessibleName;
        QString initialText;
    };
    QList<NumberField> numberFields;
    std::function<void(const QList<qint64> &)> withNumbers;
    // AskText: the text to edit; runs with the edited text. Where that fails,
    // the editor opens again with the text as the user left it.
    QString initialText;
    // AskLine: one line of text under the caption textCaption; runs with the
    // text given, unless it is empty.
    QString textCaption;
    std::function<void(const QString &)> withText;
    // Choices: a submenu of toggles, exactly one of them checked.
    QList<MenuEntry> choices;

    static MenuEntry action(const QString &text, std::function<void()> run)
    {
        MenuEntry entry;
        entry.text = text;
        entry.run = [run = std::move(run)](bool) { run(); };
        return entry;
    }
    static MenuEntry toggle(const QString &text, bool checked, std::function<void(bool)> run)
    {
        MenuEntry entry;
        entry.kind = Kind::Toggle;
        entry.text = text;
        entry.checked = checked;
        entry.run = std::move(run);
        return entry;
    }
    static MenuEntry askSavePath(const QString &text, const QString &title, const QString &filter,
                                 const QString &suffix,
                                 std::function<void(const QString &)> withPath)
    {
        MenuEntry entry;
        entry.kind = Kind::AskSavePath;
        entry.text = text;
        entry.dialogTitle = title;
        entry.nameFilter = filter;
        entry.defaultSuffix = suffix;
        entry.withPath = std::move(withPath);
        return entry;
    }
    static MenuEntry askOpenPath(const QString &text, const QString &title, const QString &filter,
                                 std::function<void(const QString &)> withPath)
    {
        MenuEntry entry = askSavePath(text, title, filter, QString(), std::move(withPath));
        entry.kind = Kind::AskOpenPath;
        return entry;
    }
    static MenuEntry askText(const QString &text, const QString &title, const QString &initialText,
                             std::function<void(const QString &)> withText)
    {
        MenuEntry entry;
        entry.kind = Kind::AskText;
        entry.text = text;
        entry.dialogTitle = title;
        entry.initialText = initialText;
        entry.withText = std::move(withText);
        return entry;
    }
    static MenuEntry askNumbers(const QString &text, QList<NumberField> fields,
                                std::function<void(const QList<qint64> &)> withNumbers)
    {
        MenuEntry entry;
        entry.kind = Kind::AskNumbers;
        entry.text = text;
        entry.numberFields = std::move(fields);
        entry.withNumbers = std::move(withNumbers);
        return entry;
    }
    static MenuEntry askLine(const QString &text, const QString &title, const QString &caption,
                             std::function<void(const QString &)> withText)
    {
        MenuEntry entry;
        entry.kind = Kind::AskLine;
        entry.text = text;
        entry.dialogTitle = title;
        entry.textCaption = caption;
        entry.withText = std::move(withText);
        return entry;
    }
    static MenuEntry choicesOf(const QString &text, QList<MenuEntry> toggles)
    {
        MenuEntry entry;
        entry.kind = Kind::Choices;
        entry.text = text;
        entry.choices = std::move(toggles);
        return entry;
    }
};

// Something the program offers beyond the window's own controls: it owns its
// state and its rule, and says which entries it offers on which menu. The
// window (or the window-less program) only places it.
class Feature
{
public:
    virtual ~Feature() = default;

    // What it offers on host's menu as things stand now.
    virtual QList<MenuEntry> menuEntries(MenuHost host)
    {
        Q_UNUSED(host);
        return {};
    }
    // The program is closing: end whatever runs.
    virtual void close() { }
    // Its note for the statistics while it has something to say (progress,
    // a count); empty otherwise.
    virtual QString progressNote() const { return {}; }
};
