// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QHash>
#include <QList>
#include <QRect>

class QWidget;

// The places of the window's fixed controls in a window narrower than laid
// out (a small screen at a high scale): the controls that would pass its right
// edge move left. The two first-column edit boxes give up width and the
// second column and the buttons after it follow; a control kept at the right
// edge keeps its distance from it, as far as it can without covering its left
// neighbour. At the designed width every control is where it was made.
class NarrowPlaces
{
public:
    struct Controls
    {
        QList<QWidget *> firstColumnEdits;     // narrowed in place
        QList<QWidget *> secondColumnCaptions; // moved left by the narrowing
        QList<QWidget *> secondColumnEdits;    // moved left and narrowed
        QList<QWidget *> afterColumns;         // moved left by both narrowings
        // Each kept at the right edge, with its left neighbour.
        QList<std::pair<QWidget *, const QWidget *>> atRightEdge;
    };

    // Remembers where the controls are now as their designed places.
    explicit NarrowPlaces(Controls controls);

    // Places the controls for a window shortfall pixels narrower than laid out.
    void place(int shortfall);

private:
    // An edit box narrowed to fit keeps at least this width.
    static constexpr int NarrowestEdit = 60;

    void move(QWidget *control, int left, int narrower);

    Controls m_controls;
    QHash<const QWidget *, QRect> m_designed;
};
