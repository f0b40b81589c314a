// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/statisticsstrip.h"

#include "core/statistics.h"
#include "ui/screenfit.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// Refreshing more often would cost more than it tells.
constexpr int RefreshMs = 250;
constexpr int ResetX = 600;
constexpr int Margin = 8;
constexpr int NotesTop = 38;
constexpr int StateTop = 2;

QLabel *makeLine(QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// Starts hidden; place() shows the strip and makes room for it once refresh() finds something to
// show.
StatisticsStrip::StatisticsStrip(Statistics &statistics, QWidget *window)
    : QWidget(window)
    , m_statistics(statistics)
    , m_window(window)
    , m_received(makeLine(this, {8, 4, 584, 16}))
    , m_dropped(makeLine(this, {8, 21, 584, 16}))
    , m_notes(makeLine(this, {8, NotesTop, 667, 16}))
    , m_reset(new QPushButton(tr("清零"), this))
{
    setObjectName(QStringLiteral("StatisticsStrip"));
    setFixedHeight(Height);
    hide();
    m_reset->setGeometry(ResetX, 8, 75, 25);
    m_reset->setAutoDefault(false);
    m_reset->setAccessibleDescription(QStringLiteral("Reset the counts"));
    // Refreshes at once, so the old counts don't stay up until the next timer tick.
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_statistics.reset();
        refresh();
    });
    // What runs may start or end at any time, shown or not.
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &StatisticsStrip::refresh);
    m_refresh.start();
    connect(&m_statistics, &Statistics::shownChanged, this, &StatisticsStrip::refresh);
    m_received->setText(statisticsLine({}, 0));
    m_dropped->setText(statisticsLine({}, 1));
}

// Picks one of three heights: Height with all figures, StateHeight with the notes alone, or 0 when
// there are no notes. Texts are set before place(), so a strip that appears already has current
// ones. The timer can call this repeatedly because place() returns early when the height is
// unchanged.
void StatisticsStrip::refresh()
{
    if (m_statistics.shown()) {
        const Statistics::Figures figures = m_statistics.figures();
        m_received->setText(statisticsLine(figures, 0));
        m_dropped->setText(statisticsLine(figures, 1));
        m_notes->setText(statisticsLine(figures, NotesLine));
        place(Height);
        return;
    }
    Statistics::Figures states;
    states.notes = m_statistics.stateNotes();
    m_notes->setText(statisticsLine(states, NotesLine));
    place(states.notes.isEmpty() ? 0 : StateHeight);
}

void StatisticsStrip::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_reset->setText(tr("清零"));
        refresh();
    }
    QWidget::changeEvent(event);
}

// height 0 hides the strip; the window grows or shrinks by the change.
void StatisticsStrip::place(int height)
{
    // isHidden() rather than !isVisible(): before the window itself is shown, a strip already
    // placed is not visible but not hidden either. Counting it as 0 then would add its height to
    // the window again at each refresh.
    const int before = isHidden() ? 0 : this->height();
    if (height == before)
        return;
    const bool figures = height == Height;
    m_received->setVisible(figures);
    m_dropped->setVisible(figures);
    m_reset->setVisible(figures);
    m_notes->move(m_notes->x(), figures ? NotesTop : StateTop);
    // A hidden strip keeps its last fixed height, which does no harm because the next call takes a
    // hidden strip as 0.
    if (height > 0)
        setFixedHeight(height);
    setVisible(height > 0);
    // Only the difference is applied: going from the state line to the figures, 20 to 58, adds 38,
    // and hiding the figures takes off 58.
    m_window->resize(m_window->width(), m_window->height() + height - before);
    if (m_window->isVisible())
        keepOnScreen(m_window);
}

// In a window narrowed to fit its screen, 清零 keeps to the right edge.
void StatisticsStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At a width of 691 or more the button stays at ResetX. At 500 it moves to 500 - 75 - 16 =
    // 409, and the two figure lines shrink to 393 so that they end before it.
    m_reset->move(std::min(ResetX, width() - m_reset->width() - 2 * Margin), m_reset->y());
    for (QLabel *line : {m_received, m_dropped})
        line->resize(m_reset->x() - 2 * Margin, line->height());
    m_notes->resize(width() - m_notes->x() - 13, m_notes->height());
}
