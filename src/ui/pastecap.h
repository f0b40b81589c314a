// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QObject>

class QLineEdit;
class QMenu;

// Keeps a paste into an edit box within its maximum length before the box
// sees it: QLineEdit cuts a paste to its maximum length only after going
// through all of it, which for megabytes holds the window up for a while.
class PasteCap : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Watches each of edits.
    PasteCap(const QList<QLineEdit *> &edits, QObject *parent);

    // Pastes into edit by key (Ctrl+V, Shift+Insert) are cut first.
    void watch(QLineEdit *edit);
    // The paste entry of edit's standard context menu is cut first too.
    static void capMenu(QMenu *menu, QLineEdit *edit);
    // Pastes the clipboard's text into edit, no more than it can take.
    static void paste(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
