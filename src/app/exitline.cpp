// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/exitline.h"

#include <QStringList>

// Builds the line by walking the shared field table and joining its pairs with spaces.
QString exitLine(const Statistics::Figures &figures)
{
    QStringList pairs;
    for (const StatisticsField &field : statisticsFields()) {
        // Fields without a key are left out.
        if (!field.exitKey.isEmpty())
            pairs << field.exitKey + u'=' + field.value(figures);
    }
    return pairs.join(u' ');
}
