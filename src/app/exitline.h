// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/statistics.h"

#include <QString>

// The counts as the program prints them when it ends with --statistics: one
// line of key=value pairs in the order of statisticsFields(). Scripts read
// it: keys are never renamed or reordered, new ones come last.
QString exitLine(const Statistics::Figures &figures);
