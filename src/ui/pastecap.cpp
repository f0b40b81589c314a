// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/pastecap.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

// Routes both ways of pasting, the key and the context menu entry, through paste(), which trims
// the clipboard text before the box sees it. Keys are caught by an event filter on each watched
// box; a menu has to be handed to capMenu() after its entries exist.
PasteCap::PasteCap(const QList<QLineEdit *> &edits, QObject *parent)
    : QObject(parent)
{
    for (QLineEdit *edit : edits)
        watch(edit);
}

void PasteCap::watch(QLineEdit *edit)
{
    edit->installEventFilter(this);
}

namespace {

// The standard menu names its entries (in later Qt versions) and shows each
// entry's key after a tab, whatever the language.
bool isPasteEntry(const QAction *action)
{
    static const QString key = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    return action->objectName() == QLatin1String("edit-paste")
        || action->text().section(u'\t', 1) == key;
}

} // namespace

void PasteCap::capMenu(QMenu *menu, QLineEdit *edit)
{
    for (QAction *action : menu->actions()) {
        if (!isPasteEntry(action))
            continue;
        // Drops the entry's built-in connection to the box; otherwise one click would paste twice.
        action->disconnect(edit);
        connect(action, &QAction::triggered, edit, [edit] { paste(edit); });
    }
}

void PasteCap::paste(QLineEdit *edit)
{
    if (edit->isReadOnly())
        return;
    const QString clip = QGuiApplication::clipboard()->text();
    // Selected text is replaced by the paste, so its length counts as free: a limit of 100, 90
    // characters and 30 selected leave 40.
    const qsizetype room = edit->maxLength() - edit->text().size() + edit->selectedText().size();
    if (clip.size() <= room) {
        edit->paste();
        return;
    }
    qsizetype kept = std::max<qsizetype>(room, 0);
    // Never half a character.
    if (kept > 0 && clip[kept - 1].isHighSurrogate())
        --kept;
    edit->insert(clip.left(kept));
}

bool PasteCap::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
        paste(edit);
        // Consumes the key press so that the box doesn't paste again itself.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
