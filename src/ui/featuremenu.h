// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"

class FailureRule;
class QMenu;
class QWidget;

// Appends the entries that features offer on host's menu, after a separator. What an entry does runs under failures; its dialogs open over
// dialogParent.
void addFeatureEntries(QMenu *menu, const QList<Feature *> &features, MenuHost host,
                       QWidget *dialogParent, FailureRule &failures);
