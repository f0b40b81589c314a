// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"
#include "core/replymatcher.h"
#include "core/replyrules.h"
#include "core/senderratelimit.h"

#include "net/localaddresses.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <memory>

class PayloadEncoder;
class QTimer;
class UdpEndpoint;

namespace net {
struct ReceivedDatagram;
}

// The automatic replies: while on, each datagram the endpoint receives is
// answered, from the endpoint's port to its sender, by the first rule that
// matches it. Replies are the endpoint's sends, counted and seen as such; a
// reply the system refuses is counted and otherwise let go.
//
// Nothing answers an empty or cut-short datagram, the endpoint itself, a
// sender at port 0 or a datagram the system tells was sent to a broadcast or
// multicast address (unless the rules allow these two), nor a sender past
// its rate. Replies that wait out a delay are at most MostPending; the
// endpoint's closing drops them.
class AutoReply : public QObject, public Feature
{
    Q_OBJECT

public:
    static constexpr int MostPending = 1000;

    AutoReply(UdpEndpoint &endpoint, const PayloadEncoder &encoder, QObject *parent = nullptr);
    ~AutoReply() override;

    // Answers by rules from now on, in place of any rules before. Throws
    // std::invalid_argument, changing nothing, for rules that cannot be used.
    void start(const ReplyRules &rules);
    // Reads a rules file and starts with it; throws, changing nothing, for a
    // file that cannot be read or used.
    void startFromFile(const QString &path);
    // Writes the current (or last) rules to a rules file.
    void saveRules(const QString &path) const;
    void stop();
    bool active() const { return m_matcher != nullptr; }
    // The rules now, or last started with; echoing everything before any.
    const ReplyRules &rules() const { return m_rules; }

    // Replies made since the last start, and those waiting out their delay.
    qint64 replies() const { return m_replies; }
    qsizetype pending() const { return m_pending.size(); }
    QString progressNote() const override;

    // Answers datagram as though the endpoint had just received it.
    void answer(const net::ReceivedDatagram &datagram);
    // Milliseconds on a steady clock, for the rate.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // The host's addresses, in place of the system's.
    void setLocalAddresses(const net::LocalAddresses &addresses);

    QList<MenuEntry> menuEntries(MenuHost host) override;
    void close() override { stop(); }

private:
    bool mayAnswer(const net::ReceivedDatagram &datagram);
    void sendLater(const net::SocketAddress &to, const QByteArray &payload, int delayMs);
    void send(const net::SocketAddress &to, const QByteArray &payload);
    void cancelPending();

    UdpEndpoint &m_endpoint;
    const PayloadEncoder &m_encoder;
    ReplyRules m_rules = ReplyRules::echo();
    std::unique_ptr<ReplyMatcher> m_matcher;
    SenderRateLimit m_rate;
    net::LocalAddresses m_local;
    qint64 m_localReadAtMs = -1;
    bool m_localFixed = false;
    std::function<qint64()> m_clock;
    QList<QTimer *> m_pending;
    qint64 m_replies = 0;
};
