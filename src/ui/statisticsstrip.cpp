// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/statisticsstrip.h"

#include "core/statistics.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Refreshing more often would cost more than it tells.
constexpr int RefreshMs = 250;

QLabel *makeLine(QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

StatisticsStrip::StatisticsStrip(Statistics &statistics, QWidget *window)
    : QWidget(window)
    , m_statistics(statistics)
    , m_window(window)
    , m_received(makeLine(this, {8, 4, 584, 16}))
    , m_dropped(makeLine(this, {8, 21, 584, 16}))
    , m_notes(makeLine(this, {8, 38, 667, 16}))
    , m_reset(new QPushButton(tr("清零"), this))
{
    setObjectName(QStringLiteral("StatisticsStrip"));
    setFixedHeight(Height);
    hide();
    m_reset->setGeometry(600, 8, 75, 25);
    m_reset->setAutoDefault(false);
    m_reset->setAccessibleDescription(QStringLiteral("Reset the counts"));
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_statistics.reset();
        refresh();
    });
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &StatisticsStrip::refresh);
    connect(&m_statistics, &Statistics::shownChanged, this, &StatisticsStrip::place);
    m_received->setText(statisticsLine({}, 0));
    m_dropped->setText(statisticsLine({}, 1));
}

void StatisticsStrip::refresh()
{
    const Statistics::Figures figures = m_statistics.figures();
    m_received->setText(statisticsLine(figures, 0));
    m_dropped->setText(statisticsLine(figures, 1));
    m_notes->setText(statisticsLine(figures, NotesLine));
}

void StatisticsStrip::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_reset->setText(tr("清零"));
        refresh();
    }
    QWidget::changeEvent(event);
}

void StatisticsStrip::place(bool shown)
{
    if (shown == !isHidden())
        return;
    setVisible(shown);
    const int change = shown ? Height : -Height;
    m_window->resize(m_window->width(), m_window->height() + change);
    if (shown) {
        refresh();
        m_refresh.start();
    } else {
        m_refresh.stop();
    }
}
