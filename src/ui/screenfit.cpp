// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/screenfit.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

// Computes a frame that fits the available area, which keepOnScreen() then applies to a window.
// The size is bounded first, so neither clamp gets an upper limit below its lower one.
QRect fittedFrame(const QRect &frame, const QRect &available)
{
    const QSize size = frame.size().boundedTo(available.size());
    // QRect::right() is left + width - 1, hence the + 1: a width of 800 within 0 to 1919 allows x
    // up to 1120.
    const int x = std::clamp(frame.x(), available.left(), available.right() + 1 - size.width());
    const int y = std::clamp(frame.y(), available.top(), available.bottom() + 1 - size.height());
    return {QPoint(x, y), size};
}

void keepOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect frame = window->frameGeometry();
    const QRect fitted = fittedFrame(frame, screen->availableGeometry());
    if (fitted == frame)
        return;
    // The frame's own edges (title bar, borders) stay as they are.
    window->resize(fitted.size() - (frame.size() - window->size()));
    window->move(fitted.topLeft());
}
