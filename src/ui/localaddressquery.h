// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/hostlookupthread.h"
#include "net/ipwatch.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLineEdit;
class QSocketNotifier;

// This host's own address for a box, asked off the main thread: the window
// shows at once and the box is filled when the answer comes, unless its text
// changed meanwhile. A failed look-up is reported in the error box then.
class LocalAddressQuery : public QObject
{
    Q_OBJECT

public:
    explicit LocalAddressQuery(QObject *parent = nullptr);
    ~LocalAddressQuery() override;

    // Asks watch's look-up for this host's name, for box. Throws SocketError
    // when the host's name cannot be had.
    void ask(const net::IpWatch &watch, QLineEdit *box);
    bool waiting() const { return m_lookup != nullptr; }

signals:
    // After the box was filled or the failure reported.
    void answered();

private:
    void take();

    std::unique_ptr<net::HostLookupThread> m_lookup;
    std::unique_ptr<QSocketNotifier> m_ready;
    QPointer<QLineEdit> m_box;
    QString m_textWhenAsked;
};
