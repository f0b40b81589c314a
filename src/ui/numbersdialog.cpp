// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/numbersdialog.h"

#include "ui/applicationtitle.h"
#include "core/boxinteger.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

// Lays out one labelled box per requested number and reads them only when numbers() is called. OK
// closes the dialog without checking the texts, so a bad entry shows up as an exception in the
// caller.
NumbersDialog::NumbersDialog(const QList<MenuEntry::NumberField> &fields, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(applicationTitle());
    auto *form = new QFormLayout(this);
    for (const MenuEntry::NumberField &field : fields) {
        auto *edit = new QLineEdit(field.initialText, this);
        edit->setAccessibleName(field.accessibleName);
        form->addRow(field.caption, edit);
        m_edits.append(edit);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QList<qint64> NumbersDialog::numbers() const
{
    QList<qint64> numbers;
    // Boxes are read in the order they were added; the first one without an integer throws, so no
    // partial list is returned.
    for (const QLineEdit *edit : m_edits)
        numbers.append(integerOfBox(edit->text()));
    return numbers;
}
