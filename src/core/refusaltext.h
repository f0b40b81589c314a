// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/refusal.h"

#include <QString>

// What was unreachable, in the window's language: "端口不可达" and the rest.
QString unreachableCaption(net::Unreachable what);
// The same as the command line tells it: "port unreachable" and the rest.
QString unreachableWords(net::Unreachable what);
// The log's line for a refusal: "✕ 127.0.0.1:9 端口不可达", and " ×N" after
// it for N refusals in a row.
QString refusalLogLine(const net::Refusal &refusal);
