// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/startoptions.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What a run without a window sends, read once before anything is sent.
struct SendData
{
    QByteArray payload;
    QString problem;      // not empty: the line for stderr, the command line failed
    bool stopped = false; // a signal came while it was read: nothing is sent
    bool none = false;    // standard input was closed at start: nothing is sent
};

// The largest payload of one datagram.
inline constexpr qsizetype LargestPayload = 65507;

// Hex text as bytes: any white space separates, every other character must
// be a hex digit, in whole pairs. Empty when it is not.
std::optional<QByteArray> hexBytes(const QByteArray &text);

// How many bytes of input are read at most: one more than one datagram's
// worth, as raw bytes or (hex) as hex text.
qint64 mostSendDataRead(bool hex);

// The payload that bytes read as raw bytes or (hex) as hex text give; name
// names the source in the problem.
SendData sendDataOf(const QByteArray &bytes, bool hex, const QString &name);

// The payload that options give: --data's text by the send box's rule, or
// the bytes of --data-file or (--data -) of standard input. Reading stops
// once stopFd is readable.
SendData sendData(const StartOptions &options, int stopFd);
