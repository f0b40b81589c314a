// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"

#include <QDialog>

class QLineEdit;

// Asks for the numbers a menu entry needs, one box each. The boxes take any
// text; numbers() reads them by the window's integer rule.
class NumbersDialog : public QDialog
{
    Q_OBJECT

public:
    NumbersDialog(const QList<MenuEntry::NumberField> &fields, QWidget *parent = nullptr);

    // The numbers typed, in the fields' order. Throws std::invalid_argument
    // when a box holds no integer.
    QList<qint64> numbers() const;

    QLineEdit *edit(int field) const { return m_edits.at(field); }

private:
    QList<QLineEdit *> m_edits;
};
