// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/payloadtext.h"
#include "core/textencoding.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// What one payload's fields keep between its sends: the {seq} counter, from 0
// for the run.
struct SendFields
{
    std::uint64_t sequence = 0;
};

// The bytes a send box's (or a saved payload's) text sends. Without fields
// (nullptr), sendPayload's. With them: in hex form the text is a template
// (see ByteTemplate::parse), in text form a text with fields in braces (see
// ByteTemplate::parseText); the fields are filled with the time now and
// fields->sequence, which then counts one more. {req} and {len} are refused.
// Throws TemplateError (a std::invalid_argument) naming what is malformed and
// where, or UnencodableText for characters the encoding cannot carry.
QByteArray expandSendText(const QString &text, PayloadForm form, const TextEncoding &encoding,
                          SendFields *fields);
