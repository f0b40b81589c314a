// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/autoreply.h"

#include "core/udpendpoint.h"

#include "net/receiveddatagram.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// How long the host's addresses are taken as read.
constexpr qint64 LocalAddressesKeptMs = 1000;

QString rulesFileFilter()
{
    return QCoreApplication::translate("AutoReply", "应答规则 (*.json);;所有文件 (*)");
}

} // namespace

AutoReply::AutoReply(UdpEndpoint &endpoint, const PayloadEncoder &encoder, QObject *parent)
    : QObject(parent)
    , m_endpoint(endpoint)
    , m_encoder(encoder)
{
    // Shared because std::function needs a callable it can copy; the lambda keeps the timer alive
    // until setClock replaces it.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    m_clock = [elapsed] { return elapsed->elapsed(); };
    connect(&endpoint, &UdpEndpoint::received, this, [this](const net::ReceivedDatagram &datagram) {
        if (active())
            answer(datagram);
    });
    connect(&endpoint, &UdpEndpoint::closed, this, &AutoReply::cancelPending);
}

AutoReply::~AutoReply()
{
    cancelPending();
}

void AutoReply::start(const ReplyRules &rules)
{
    // Built before anything changes: if the rules are refused here, the exception leaves the old
    // rules, matcher and waiting replies in place.
    auto matcher = std::make_unique<ReplyMatcher>(rules, m_encoder);
    cancelPending();
    m_rules = rules;
    m_matcher = std::move(matcher);
    m_rate = SenderRateLimit(rules.perSenderPerSecond);
    m_replies = 0;
}

void AutoReply::startFromFile(const QString &path)
{
    // Read outside the try, so a reading error passes on as it is; only a refusal by start is
    // reworded with the path.
    const ReplyRules rules = readReplyRulesFile(path);
    try {
        start(rules);
    } catch (const std::invalid_argument &refused) {
        throw refusalInFile(path, refused);
    }
}

void AutoReply::saveRules(const QString &path) const
{
    writeReplyRulesFile(path, m_rules);
}

void AutoReply::stop()
{
    cancelPending();
    // A null matcher is what active() takes as off. m_rules stays, so the last rules can still be
    // saved or edited in the menu.
    m_matcher.reset();
}

QString AutoReply::progressNote() const
{
    if (!active())
        return {};
    return tr("自动应答 %1").arg(m_replies);
}

void AutoReply::answer(const net::ReceivedDatagram &datagram)
{
    // Checked here as well as in the connection, since a direct call may come while m_matcher is
    // null. The sender's rate is consulted before matching, so even a datagram that no rule
    // matches goes through it.
    if (!active() || !mayAnswer(datagram))
        return;
    const QByteArrayView payload(datagram.payload.data(), qsizetype(datagram.payload.size()));
    const std::optional<ReplyMatcher::Answer> reply = m_matcher->answer(payload);
    if (!reply)
        return;
    // A reply without delay goes out within this call and takes no place among the pending ones.
    if (reply->delayMs == 0)
        send(datagram.sender, reply->payload);
    else
        sendLater(datagram.sender, reply->payload, reply->delayMs);
}

void AutoReply::setLocalAddresses(const net::LocalAddresses &addresses)
{
    m_local = addresses;
    // From here on mayAnswer no longer refreshes m_local, which would overwrite the given
    // addresses.
    m_localFixed = true;
}

bool AutoReply::mayAnswer(const net::ReceivedDatagram &datagram)
{
    if (datagram.payload.empty() || datagram.wireLength > datagram.payload.size())
        return false;
    if (datagram.sender.port() == 0 && !m_rules.answerPortZero)
        return false;
    if (datagram.toBroadcastOrMulticast && !m_rules.answerBroadcastMulticast)
        return false;
    const qint64 now = m_clock();
    // The initial -1 forces a read on the first datagram. After a read at 5000 ms the addresses
    // serve until 5999 and are read again at 6000.
    if (!m_localFixed && (m_localReadAtMs < 0 || now - m_localReadAtMs >= LocalAddressesKeptMs)) {
        m_local.refresh();
        m_localReadAtMs = now;
    }
    // Both conditions are needed: another program on this host has a different port, and another
    // host may use the same port number. Without this check an echo rule would answer its own
    // replies endlessly.
    if (datagram.sender.port() == m_endpoint.boundPort() && m_local.isOwn(datagram.sender))
        return false;
    // Asked last, so that datagrams refused above do not count against the sender. The key is the
    // address without the port, so all ports of one host share a rate.
    return m_rate.admit(datagram.sender.ipText(), now);
}

void AutoReply::sendLater(const net::SocketAddress &to, const QByteArray &payload, int delayMs)
{
    // When the list is full the new reply is dropped; those already waiting keep their places.
    if (m_pending.size() >= MostPending)
        return;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer, to, payload] {
        // Taken off the list first: if sending leads to the endpoint closing, cancelPending must
        // not delete the timer whose signal is still running. deleteLater puts off its deletion
        // for the same reason.
        m_pending.removeOne(timer);
        timer->deleteLater();
        // A reply never opens the endpoint again.
        if (m_endpoint.Active())
            send(to, payload);
    });
    m_pending.append(timer);
    timer->start(delayMs);
}

void AutoReply::send(const net::SocketAddress &to, const QByteArray &payload)
{
    try {
        m_endpoint.send(to.ipText(), to.port(),
                        std::string_view(payload.constData(), payload.size()));
        // Reached only when the endpoint's send did not throw, so failed replies are not in this
        // count.
        ++m_replies;
    } catch (...) {
        // Counted by the endpoint as a failed send; nobody is told.
    }
}

void AutoReply::cancelPending()
{
    // Deleting a timer also stops it, so a dropped reply's timeout can no longer fire.
    qDeleteAll(m_pending);
    m_pending.clear();
}

QList<MenuEntry> AutoReply::menuEntries(MenuHost host)
{
    if (host != MenuHost::Settings)
        return {};
    QList<MenuEntry> entries;
    if (active())
        entries << MenuEntry::action(tr("停止自动应答"), [this] { stop(); });
    entries << MenuEntry::askText(
        tr("自动应答…"), tr("自动应答规则"), QString::fromUtf8(replyRulesJson(m_rules)),
        [this](const QString &text) { start(replyRulesFromJson(text.toUtf8())); })
            << MenuEntry::askOpenPath(tr("载入应答规则…"), tr("载入应答规则"), rulesFileFilter(),
                                      [this](const QString &path) { startFromFile(path); })
            << MenuEntry::askSavePath(tr("保存应答规则…"), tr("保存应答规则"), rulesFileFilter(),
                                      QStringLiteral("json"),
                                      [this](const QString &path) { saveRules(path); });
    return entries;
}
