// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/windowstart.h"

#include "ui/udpmainu.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

// Copies the given start options into the window's controls and leaves those of absent options as
// they are. The port comes last, because its click handler runs at once and must find the other
// boxes already filled.
void applyStartOptions(const StartOptions &options, TForm1 &form)
{
    if (options.destination) {
        form.rip->setText(options.destination->host);
        form.rprt->setText(QString::number(options.destination->port));
    }
    if (options.sendText)
        form.sndmemo->setPlainText(*options.sendText);
    if (options.hexSend)
        form.CheckBox1->setChecked(true);
    if (options.hexDisplay)
        form.CheckBox2->setChecked(true);
    if (options.listenPort) {
        form.locprt->setText(QString::number(*options.listenPort));
        form.Button1Click();
    }
}
