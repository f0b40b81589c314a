// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/textdialog.h"

#include "ui/applicationtitle.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// Builds a modifiable text box above OK and Cancel, in a fixed-width font and without wrapping, so
// columns and long lines keep their shape. The buttons only set the dialog's result.
TextDialog::TextDialog(const QString &title, const QString &text, QWidget *parent)
    : QDialog(parent)
    , m_edit(new QPlainTextEdit(text, this))
{
    setWindowTitle(applicationTitle() + QStringLiteral(" - ") + title);
    m_edit->setAccessibleName(title);
    m_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the buttons instead of being typed into the text.
    m_edit->setTabChangesFocus(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 420);
}

QString TextDialog::text() const
{
    // Returns the current edits even after Cancel, so a caller has to check the dialog's result
    // first.
    return m_edit->toPlainText();
}
