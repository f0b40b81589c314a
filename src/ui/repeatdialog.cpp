// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/repeatdialog.h"

#include "ui/messageboxes.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

// Builds a form with two text fields, prefilled with an interval of 1000 ms and a count of 0,
// which means no limit. OK accepts with whatever text the fields hold, and the caller reads it
// through intervalEdit() and countEdit().
RepeatDialog::RepeatDialog(QWidget *parent)
    : QDialog(parent)
    , m_interval(new QLineEdit(QStringLiteral("1000"), this))
    , m_count(new QLineEdit(QStringLiteral("0"), this))
{
    setWindowTitle(applicationTitle());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("间隔 (毫秒, 1-3600000)"), m_interval);
    form->addRow(QStringLiteral("次数 (0 为不限)"), m_count);
    form->addRow(buttons);
    // Shorter than the row labels, which also carry the range and the meaning of 0.
    m_interval->setAccessibleName(QStringLiteral("间隔"));
    m_count->setAccessibleName(QStringLiteral("次数"));
}
