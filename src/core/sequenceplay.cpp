// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/sequenceplay.h"

#include "core/hostlookupwait.h"
#include "core/repeattimer.h"

// Plays the steps with a single-shot timer: start arms it, and each sendNextStep sends one step
// and arms it again with that step's delay. m_active marks a play under way; stop, a failure and
// the last step all go through end, which clears it before emitting finished.
SequencePlay::SequencePlay(std::function<void(const QString &)> send,
                           std::function<void(const QString &)> failed, QObject *parent)
    : QObject(parent)
    , m_send(std::move(send))
    , m_failed(std::move(failed))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SequencePlay::sendNextStep);
}

void SequencePlay::start(const PayloadSequence &sequence)
{
    stop();
    m_sequence = sequence;
    m_active = true;
    m_nextStep = 0;
    m_playsLeft = sequence.repeat;
    m_sent = 0;
    m_timer.start(0);
}

void SequencePlay::stop()
{
    if (m_active)
        end(false);
}

void SequencePlay::sendNextStep()
{
    if (m_sequence.steps.isEmpty()) {
        end(true);
        return;
    }
    // Another send waits for its look-up: this one comes after it.
    if (HostLookupWait::outstanding()) {
        m_timer.start(RepeatTimer::HoldRetry);
        return;
    }
    // Copied, because a start() during m_send would replace m_sequence.
    const PayloadSequence::Step step = m_sequence.steps.at(m_nextStep);
    try {
        m_send(step.payload);
    } catch (const std::exception &error) {
        // Stopped while the send waited for its look-up: no failure of its own.
        if (!m_active)
            return;
        end(false);
        m_failed(QString::fromLocal8Bit(error.what()));
        return;
    }
    // Stopped during m_send: arming the timer again would revive the play.
    if (!m_active)
        return;
    ++m_sent;
    if (++m_nextStep == m_sequence.steps.size()) {
        m_nextStep = 0;
        // With 2 steps and repeat 3, m_playsLeft reaches 0 after 6 sends; repeat 0 goes on until
        // stopped.
        if (m_sequence.repeat != 0 && --m_playsLeft == 0) {
            end(true);
            return;
        }
    }
    m_timer.start(step.delayMs);
}

void SequencePlay::end(bool succeeded)
{
    m_timer.stop();
    m_active = false;
    emit finished(succeeded);
}
