// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/sendfields.h"

#include "core/bytetemplate.h"

// Turns a text into the bytes to send, directly without fields or through a parsed template with
// them.
QByteArray expandSendText(const QString &text, PayloadForm form, const TextEncoding &encoding,
                          SendFields *fields)
{
    if (!fields)
        return sendPayload(text, form, encoding);
    const ByteTemplate parsed = form == PayloadForm::Hex
        ? ByteTemplate::parse(text, TemplateUse::Send, encoding)
        : ByteTemplate::parseText(text, TemplateUse::Send, encoding);
    TemplateContext context;
    // Parsing came first, so a malformed text throws without using up a number.
    context.sequence = fields->sequence++;
    return parsed.expand(context);
}
