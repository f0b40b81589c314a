// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "ui/sendbox.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// A shown main window whose local-address query answers 127.0.0.1.
inline std::unique_ptr<MainWindow> makeForm()
{
    auto form = std::make_unique<MainWindow>();
    form->IdIPWatch1.setLookup([](const std::string &) {
        return net::LookupResult{{net::Ipv4Address{{127, 0, 0, 1}}}, 0, {}};
    });
    form->show();
    return form;
}

inline void click(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

inline void setText(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
}

// Puts text on the clipboard and pastes it into the send box, as Ctrl+V does.
inline void pasteIntoSendBox(MainWindow &form, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(form.sndmemo, Qt::Key_V, Qt::ControlModifier);
}

inline QStringList peerEntries(const MainWindow &form)
{
    QStringList entries;
    const QAbstractItemModel *model = form.ListBox1->model();
    for (int row = 0; row < model->rowCount(); ++row)
        entries << model->index(row, 0).data().toString();
    return entries;
}

// 启动 on a port of the system's choosing; the port, 0 when it did not open.
inline std::uint16_t startOnSystemPort(MainWindow &form)
{
    setText(form.locprt, QStringLiteral("0"));
    click(form.Button1);
    return form.IdUDPServer1.Active() ? form.IdUDPServer1.boundPort() : 0;
}
