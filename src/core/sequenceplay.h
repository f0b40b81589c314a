// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/savedpayloads.h"

#include <QObject>
#include <QTimer>

#include <functional>

// Plays a sequence of saved payloads on the event loop: its first step from
// the event loop, each next one after the delay of the step before, and the
// whole again after the last step's delay while repeats remain. A send that
// throws ends the play; its failure goes to failed.
class SequencePlay : public QObject
{
    Q_OBJECT

public:
    // send sends the payload of that name, or throws.
    SequencePlay(std::function<void(const QString &)> send,
                 std::function<void(const QString &)> failed, QObject *parent = nullptr);

    // Plays sequence from its start; one playing is stopped first.
    void start(const PayloadSequence &sequence);
    void stop();
    bool active() const { return m_active; }
    // The sequence playing, or last played.
    const PayloadSequence &sequence() const { return m_sequence; }
    // Steps sent since the start.
    qint64 sentSteps() const { return m_sent; }

signals:
    // Once per play: after its last step (succeeded), a failure or stop().
    void finished(bool succeeded);

private:
    void sendNextStep();
    void end(bool succeeded);

    std::function<void(const QString &)> m_send;
    std::function<void(const QString &)> m_failed;
    PayloadSequence m_sequence;
    bool m_active = false;
    qsizetype m_nextStep = 0;
    int m_playsLeft = 0; // with repeat 0: never counted down
    qint64 m_sent = 0;
    QTimer m_timer;
};
