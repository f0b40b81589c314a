// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

// What the user typed (a path, a host, a value), put into a one-line
// message so that it can neither break the line nor pass for the message's
// own words.

// text with each control character, line and paragraph separator escaped
// as C writes it: \n, \r, \t, \\ and \xHH (\u{HHHH} beyond Latin-1).
QString withControlsEscaped(const QString &text);

// text escaped so, and a quote in it as \", between double quotes.
QString quotedText(const QString &text);
