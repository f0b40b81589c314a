// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/logrecord.h"

#include "core/payloadtext.h"

#include <QByteArray>
#include <QString>

namespace net {
struct ReceivedDatagram;
}

// A payload as the log shows it (logText), kept on one line: each CR and
// each LF shows as a mark ("<CR>", "<LF>") instead of breaking it. The hex
// form has no trailing space.
QString oneLineText(const QByteArray &payload, PayloadForm form, const TextEncoding &encoding = {});

// What follows the arrival time and the peer on a line without a window:
// "LENGTH ".
QString lengthPrefix(const LogRecord &record);
