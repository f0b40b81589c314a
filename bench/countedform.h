// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "windowcontrols.h"

#include "ui/mainwindow.h"

// The main window, shown, answering 127.0.0.1 for its own address and
// counting every datagram that reaches its read handler.
class CountedForm : public MainWindow, public WindowControls
{
public:
    CountedForm()
        : WindowControls(static_cast<const QWidget &>(*this))
    {
        ipWatch().setLookup([](const std::string &) {
            return net::LookupResult{{net::Ipv4Address{{127, 0, 0, 1}}}, 0, {}, {}};
        });
        show();
        // Counts each datagram handed to the window.
        QObject::connect(&features().endpoint, &UdpEndpoint::received, this, [this] { ++shown; });
    }

    long shown = 0;
};
