// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/statisticsstrip.h"

#include <QLabel>
#include <QPushButton>

namespace {

QLabel *makeLine(QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString number(quint64 value)
{
    return QString::number(value);
}

} // namespace

QString receivedLine(const StatisticsStrip::Figures &figures)
{
    const net::EndpointCounters &c = figures.counters;
    return QStringLiteral("接收 %1 包 %2 字节    显示 %3 行    速率 %4 包/秒")
        .arg(number(c.received), number(c.receivedBytes), QString::number(figures.shownLines),
             QString::number(qRound64(figures.receivedPerSecond)));
}

QString droppedAndSentLine(const StatisticsStrip::Figures &figures)
{
    const net::EndpointCounters &c = figures.counters;
    QString line = QStringLiteral("丢弃: 队列满 %1 超长 %2    空包 %3    接收错误 %4    "
                                  "发送 %5 包 %6 字节    发送失败 %7")
                       .arg(number(c.droppedQueue), number(c.droppedLong), number(c.ignoredEmpty),
                            number(c.receiveErrors), number(c.sent), number(c.sentBytes),
                            number(c.sendFailures));
    if (figures.repeating) {
        const QString total =
            figures.beatsTotal > 0 ? QString::number(figures.beatsTotal) : QStringLiteral("∞");
        line += QStringLiteral("    定时发送 %1/%2").arg(figures.beatsSent).arg(total);
    }
    return line;
}

StatisticsStrip::StatisticsStrip(QWidget *parent)
    : QWidget(parent)
    , m_received(makeLine(this, {8, 4, 584, 16}))
    , m_dropped(makeLine(this, {8, 21, 584, 16}))
    , m_reset(new QPushButton(QStringLiteral("清零"), this))
{
    setObjectName(QStringLiteral("StatisticsStrip"));
    setFixedHeight(Height);
    m_reset->setGeometry(600, 8, 75, 25);
    m_reset->setAutoDefault(false);
    m_reset->setAccessibleDescription(QStringLiteral("Reset the counts"));
    connect(m_reset, &QPushButton::clicked, this, &StatisticsStrip::resetRequested);
    showFigures({});
}

void StatisticsStrip::showFigures(const Figures &figures)
{
    m_received->setText(receivedLine(figures));
    m_dropped->setText(droppedAndSentLine(figures));
}

QString countersLine(const StatisticsStrip::Figures &figures)
{
    const net::EndpointCounters &c = figures.counters;
    return QStringLiteral("received=%1 received_bytes=%2 shown=%3 dropped_queue=%4 "
                          "dropped_long=%5 ignored_empty=%6 receive_errors=%7 sent=%8 "
                          "sent_bytes=%9 send_failures=%10")
        .arg(number(c.received), number(c.receivedBytes), QString::number(figures.shownLines),
             number(c.droppedQueue), number(c.droppedLong), number(c.ignoredEmpty),
             number(c.receiveErrors), number(c.sent), number(c.sentBytes))
        .arg(number(c.sendFailures));
}
