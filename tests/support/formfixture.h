// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "windowcontrols.h"

#include "ui/mainwindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <memory>

// A local-address query that answers 127.0.0.1.
inline net::HostLookup loopbackAddressLookup()
{
    return [](const std::string &) {
        return net::LookupResult{{net::Ipv4Address{{127, 0, 0, 1}}}, 0, {}, {}};
    };
}

// The main window, shown, with its controls at hand; its local-address query
// answers as lookup does.
class TestWindow : public MainWindow, public WindowControls
{
public:
    explicit TestWindow(net::HostLookup lookup = loopbackAddressLookup())
        : WindowControls(static_cast<const QWidget &>(*this))
    {
        ipWatch().setLookup(std::move(lookup));
        show();
    }
};

// A shown main window whose local-address query answers 127.0.0.1.
inline std::unique_ptr<TestWindow> makeForm()
{
    return std::make_unique<TestWindow>();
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
inline void pasteIntoSendBox(TestWindow &form, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(form.sendBox, Qt::Key_V, Qt::ControlModifier);
}

inline QStringList peerEntries(const TestWindow &form)
{
    QStringList entries;
    const QAbstractItemModel *model = form.peerList->model();
    for (int row = 0; row < model->rowCount(); ++row)
        entries << model->index(row, 0).data().toString();
    return entries;
}

// 启动 on a port of the system's choosing; the port, 0 when it did not open.
inline std::uint16_t startOnSystemPort(TestWindow &form)
{
    setText(form.localPortEdit, QStringLiteral("0"));
    click(form.startButton);
    return form.features().endpoint.Active() ? form.features().endpoint.boundPort() : 0;
}
