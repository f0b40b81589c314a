// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QRect>

class QWidget;

// Where a window's frame goes so that it lies within available: moved in as
// little as need be, and sized down only where it is larger.
QRect fittedFrame(const QRect &frame, const QRect &available);

// Puts window, a top-level one, within its screen's available area as
// fittedFrame() says.
void keepOnScreen(QWidget *window);
