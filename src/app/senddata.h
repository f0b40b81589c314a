// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/startoptions.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

// What a run without a window sends, read once before anything is sent.
struct SendData
{
    QByteArray payload;
    QString problem; // not empty: the line for stderr, the command line failed
};

// The largest payload of one datagram.
inline constexpr qsizetype LargestPayload = 65507;

// Hex text as bytes: any white space separates, every other character must
// be a hex digit, in whole pairs. Empty when it is not.
std::optional<QByteArray> hexBytes(const QByteArray &text);

// The bytes of source up to its end, as raw bytes or (hex) as hex text; no
// more than one datagram's worth is read.
SendData readSendData(QIODevice &source, bool hex, const QString &name);

// The payload that options give: --data's text by the send box's rule, or
// the bytes of --data-file or (--data -) of standard input.
SendData sendData(const StartOptions &options);
