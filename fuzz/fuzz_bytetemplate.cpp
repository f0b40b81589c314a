// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// A template read from any text (UTF-8), as a template or as a text with
// fields: it is refused at a place inside the text, or expands against
// requests of several lengths to at most one datagram, or is refused then.

#include "core/bytetemplate.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

ByteTemplate parsed(const QString &text, bool asText)
{
    return asText ? ByteTemplate::parseText(text, TemplateUse::Reply)
                  : ByteTemplate::parse(text, TemplateUse::Reply);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const bool asText : {false, true}) {
        try {
            const ByteTemplate read = parsed(text, asText);
            for (const qsizetype length : {0, 3, 8000}) {
                const QByteArray request(length, '\x5a');
                TemplateContext context;
                context.request = request;
                try {
                    if (read.expand(context).size() > ByteTemplate::LargestExpansion)
                        std::abort();
                } catch (const TemplateError &) {
                }
            }
        } catch (const TemplateError &refused) {
            if (refused.at() < 0 || refused.at() > text.size())
                std::abort();
        }
    }
    return 0;
}
