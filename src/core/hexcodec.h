// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>

// Hex text to bytes: spaces are dropped, an odd count gets a "0" appended,
// pairs are read from the start and the first unreadable pair ends the result.
QByteArray HexToStr(const QByteArray &hexText);
// Bytes to hex text: two upper-case digits and one space per byte.
QByteArray StrToHex(const QByteArray &bytes);
