// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/refusal.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

// The refusals of a run without a window, each a line for standard error:
// "tamseludp: 127.0.0.1:9: port unreachable". A destination is told at most
// once every QuietMs; what it refused meanwhile is told once that has
// passed, with a count: "tamseludp: 127.0.0.1:9: port unreachable (37 times)".
class RefusalNotices : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 QuietMs = 1000;
    using Clock = std::function<qint64()>; // milliseconds on a steady clock
    using Write = std::function<void(const QString &line)>;

    explicit RefusalNotices(Write write, QObject *parent = nullptr);

    void setClock(Clock clock);
    void add(const net::Refusal &refusal);
    // Tells at once what is held back.
    void flush();

private:
    struct Held
    {
        qint64 toldAtMs = 0;
        std::uint64_t times = 0; // refused since told
        net::Unreachable what = net::Unreachable::Port;
    };

    void tell(const QString &destination, Held &held, std::uint64_t times);
    void tellDue();

    Write m_write;
    Clock m_clock;
    QHash<QString, Held> m_held; // by peer entry
    QTimer m_due;
};
