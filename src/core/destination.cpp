// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/destination.h"

#include "core/quotedtext.h"

QString destinationText(const Destination &to)
{
    const QString host = withControlsEscaped(to.host);
    const QString port = QString::number(to.port);
    if (to.host.contains(u':'))
        return u'[' + host + QStringLiteral("]:") + port;
    return host + u':' + port;
}
