// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the interval and the count of a repeated send.
class RepeatDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RepeatDialog(QWidget *parent = nullptr);

    QLineEdit *intervalEdit() const { return m_interval; }
    QLineEdit *countEdit() const { return m_count; }

private:
    QLineEdit *m_interval;
    QLineEdit *m_count;
};
