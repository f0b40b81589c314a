// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/hostlookupthread.h"
#include "net/ipwatch.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>

class QLineEdit;
class QSocketNotifier;

// This host's own address for a box, asked off the main thread. An answer
// that comes within the wait given to ask() is taken before ask() returns;
// a later one when it comes, unless the box's text changed meanwhile. A
// failed look-up is reported in the error box when its answer is taken.
class LocalAddressQuery : public QObject
{
    Q_OBJECT

public:
    explicit LocalAddressQuery(QObject *parent = nullptr);
    ~LocalAddressQuery() override;

    // Asks watch's look-up for this host's name, for box, blocking up to
    // wait for the answer. Throws SocketError when the host's name cannot be
    // had.
    void ask(const net::IpWatch &watch, QLineEdit *box,
             std::chrono::milliseconds wait = std::chrono::milliseconds(0));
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
