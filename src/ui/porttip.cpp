// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/porttip.h"

#include "core/boundendpoint.h"

#include "net/integertext.h"

#include <QEvent>
#include <QLineEdit>

// Sets the port box's tip anew when Qt is about to show it, from the box's text and the bound
// endpoint. The endpoint is held by reference and must outlive this filter.
PortTip::PortTip(QLineEdit *portBox, const BoundEndpoint &bound)
    : QObject(portBox)
    , m_box(portBox)
    , m_bound(bound)
{
    portBox->installEventFilter(this);
}

QString PortTip::refresh()
{
    const QString tip =
        m_bound.portTip(net::integerFromText(m_box->text().toLocal8Bit().toStdString()));
    m_box->setToolTip(tip);
    return tip;
}

bool PortTip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && event->type() == QEvent::ToolTip)
        refresh();
    // The event goes on to the box, which then shows the tip just set.
    return false;
}
