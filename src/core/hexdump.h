// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QStringList>

// The payload as lines of 16 bytes: a four-digit upper-case hex offset, two
// spaces, two groups of eight upper-case hex pairs, and a text column that
// shows 0x20 to 0x7E as themselves and '.' for every other byte. The last
// line is padded so that its text column lines up:
//   0000  47 45 54 20 2F 20 48 54  54 50 2F 31 2E 30 0D 0A  |GET / HTTP/1.0..|
// Offsets past FFFF take as many digits as they need.
QStringList hexDump(const QByteArray &payload);
