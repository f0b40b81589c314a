// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/narrowplaces.h"

#include <QWidget>

#include <algorithm>

// Moves and narrows controls starting from the geometries recorded at construction, so calls to
// place() don't add up and a shortfall of 0 restores the layout. The controls must therefore stand
// at their designed places when this object is made.
NarrowPlaces::NarrowPlaces(Controls controls)
    : m_controls(std::move(controls))
{
    const auto remember = [this](const QList<QWidget *> &list) {
        for (const QWidget *control : list)
            m_designed.insert(control, control->geometry());
    };
    remember(m_controls.firstColumnEdits);
    remember(m_controls.secondColumnCaptions);
    remember(m_controls.secondColumnEdits);
    remember(m_controls.afterColumns);
    for (const auto &[control, neighbour] : m_controls.atRightEdge)
        m_designed.insert(control, control->geometry());
}

void NarrowPlaces::move(QWidget *control, int left, int narrower)
{
    const QRect designed = m_designed.value(control);
    control->setGeometry(designed.x() - left, designed.y(), designed.width() - narrower,
                         designed.height());
}

void NarrowPlaces::place(int shortfall)
{
    // Half the shortfall, rounded up, comes off each column: 25 gives 13, and two narrowings cover
    // it. The narrowest first-column box limits this: a width of 90 allows 30.
    int narrowing = (shortfall + 1) / 2;
    for (const QWidget *edit : m_controls.firstColumnEdits)
        narrowing = std::min(narrowing, m_designed.value(edit).width() - NarrowestEdit);
    for (QWidget *edit : m_controls.firstColumnEdits)
        move(edit, 0, narrowing);
    for (QWidget *caption : m_controls.secondColumnCaptions)
        move(caption, narrowing, 0);
    for (QWidget *edit : m_controls.secondColumnEdits)
        move(edit, narrowing, narrowing);
    for (QWidget *control : m_controls.afterColumns)
        move(control, 2 * narrowing, 0);
    // Comes last because room uses the neighbour's current geometry. With 50 free pixels and a
    // shortfall of 80, the control moves 50 and ends touching its neighbour.
    for (const auto &[control, neighbour] : m_controls.atRightEdge) {
        const int room = m_designed.value(control).x() - neighbour->geometry().right() - 1;
        move(control, std::min(shortfall, room), 0);
    }
}
