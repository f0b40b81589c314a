// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/featuremenu.h"

#include "core/failurerule.h"
#include "ui/numbersdialog.h"
#include "ui/textdialog.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>

namespace {

// Cancelling the dialog runs nothing. A failure of withPath() is not followed by a second
// question, unlike in askForText(), as the result of run() is dropped.
void askForPath(const MenuEntry &entry, QWidget *parent, FailureRule &failures)
{
    QFileDialog dialog(parent, entry.dialogTitle, QString(), entry.nameFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is added only to a name typed without one.
    dialog.setDefaultSuffix(entry.defaultSuffix);
    // The check for an empty list also guards first() below, which needs at least one element.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    failures.run([&] { entry.withPath(path); });
}

// getOpenFileName() gives an empty string when the user cancels, so an empty path means that there
// is nothing to run.
void askForOpenPath(const MenuEntry &entry, QWidget *parent, FailureRule &failures)
{
    const QString path =
        QFileDialog::getOpenFileName(parent, entry.dialogTitle, QString(), entry.nameFilter);
    if (!path.isEmpty())
        failures.run([&] { entry.withPath(path); });
}

// Opens again with the user's text as long as what it is for fails.
void askForText(const MenuEntry &entry, QWidget *parent, FailureRule &failures)
{
    // Built once, outside the loop, so that the text the user typed is still there when the dialog
    // opens again.
    TextDialog dialog(entry.dialogTitle, entry.initialText, parent);
    while (dialog.exec() == QDialog::Accepted) {
        // run() tells whether the entry got through: true ends the loop, false shows the dialog
        // again. Cancelling is the other way out.
        if (failures.run([&] { entry.withText(dialog.text()); }))
            return;
    }
}

void askForNumbers(const MenuEntry &entry, QWidget *parent, FailureRule &failures)
{
    NumbersDialog dialog(entry.numberFields, parent);
    if (dialog.exec() == QDialog::Accepted)
        failures.run([&] { entry.withNumbers(dialog.numbers()); });
}

// An empty line counts as cancelling: withText() never gets an empty text from here.
void askForLine(const MenuEntry &entry, QWidget *parent, FailureRule &failures)
{
    bool accepted = false;
    const QString text = QInputDialog::getText(parent, entry.dialogTitle, entry.textCaption,
                                               QLineEdit::Normal, QString(), &accepted);
    if (accepted && !text.isEmpty())
        failures.run([&] { entry.withText(text); });
}

// Asks what the entry needs in the dialog of its kind, then runs it.
void askFor(const MenuEntry &entry, QWidget *parent, FailureRule &failures)
{
    switch (entry.kind) {
    case MenuEntry::Kind::AskSavePath: askForPath(entry, parent, failures); return;
    case MenuEntry::Kind::AskOpenPath: askForOpenPath(entry, parent, failures); return;
    case MenuEntry::Kind::AskText: askForText(entry, parent, failures); return;
    case MenuEntry::Kind::AskNumbers: askForNumbers(entry, parent, failures); return;
    case MenuEntry::Kind::AskLine: askForLine(entry, parent, failures); return;
    // The other kinds ask nothing; addEntry() handles them itself.
    default: return;
    }
}

// Declared ahead because addChoices() and addEntry() call each other: a choice may itself be a
// submenu.
void addEntry(QMenu *menu, const MenuEntry &entry, QWidget *parent, FailureRule &failures);

// A submenu whose toggles exclude each other: only the one picked runs.
void addChoices(QMenu *menu, const MenuEntry &entry, QWidget *parent, FailureRule &failures)
{
    QMenu *submenu = menu->addMenu(entry.text);
    auto *group = new QActionGroup(submenu);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const MenuEntry &choice : entry.choices) {
        addEntry(submenu, choice, parent, failures);
        // addEntry() appends exactly one action whatever the kind, so the last one of the submenu
        // is the choice just added.
        group->addAction(submenu->actions().constLast());
    }
}

void addEntry(QMenu *menu, const MenuEntry &entry, QWidget *parent, FailureRule &failures)
{
    if (entry.kind == MenuEntry::Kind::Choices) {
        addChoices(menu, entry, parent, failures);
        return;
    }
    // Made only after Choices is ruled out, as addMenu() brings its own action.
    QAction *action = menu->addAction(entry.text);
    // Becomes null if the widget is destroyed before the menu; the dialogs then open without a
    // parent.
    const QPointer<QWidget> dialogParent(parent);
    switch (entry.kind) {
    case MenuEntry::Kind::Toggle:
        action->setCheckable(true);
        // Set before the connection below, so that showing the present state does not run the
        // entry.
        action->setChecked(entry.checked);
        // The entry is copied, since the caller's list is gone when the user clicks; failures is
        // held by reference and must outlive the action. In an exclusive group a pick toggles two
        // actions: the new one runs with true, the one it replaces with false.
        QObject::connect(action, &QAction::toggled, action, [entry, &failures](bool checked) {
            failures.run([&] { entry.run(checked); });
        });
        return;
    case MenuEntry::Kind::Action:
        // An action has no state of its own, so run() gets a constant false.
        QObject::connect(action, &QAction::triggered, action,
                         [entry, &failures] { failures.run([&] { entry.run(false); }); });
        return;
    case MenuEntry::Kind::AskSavePath:
    case MenuEntry::Kind::AskOpenPath:
    case MenuEntry::Kind::AskText:
    case MenuEntry::Kind::AskNumbers:
    case MenuEntry::Kind::AskLine:
        QObject::connect(action, &QAction::triggered, action, [entry, dialogParent, &failures] {
            askFor(entry, dialogParent, failures);
        });
        return;
    case MenuEntry::Kind::Choices: return;
    }
}

} // namespace

void addFeatureEntries(QMenu *menu, const QList<Feature *> &features, MenuHost host,
                       QWidget *dialogParent, FailureRule &failures)
{
    QList<MenuEntry> entries;
    for (Feature *feature : features)
        entries += feature->menuEntries(host);
    // A separator needs something on both sides: three old entries and two new ones give three, a
    // line, two, while an empty menu gets just the two.
    if (!entries.isEmpty() && !menu->isEmpty())
        menu->addSeparator();
    for (const MenuEntry &entry : entries)
        addEntry(menu, entry, dialogParent, failures);
}
