// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// logText on any payload: in text form a line breaks exactly where the
// payload has CR LF, a lone CR or a lone LF, and nothing that would reorder,
// hide or break a line is left in it.

#include "ui/payloadtext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

qsizetype lineBreaksIn(const QByteArray &payload)
{
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < payload.size(); ++i) {
        if (payload[i] == '\r') {
            ++breaks;
            if (i + 1 < payload.size() && payload[i + 1] == '\n')
                ++i;
        } else if (payload[i] == '\n') {
            ++breaks;
        }
    }
    return breaks;
}

bool hidesOrBreaks(QChar c)
{
    const auto category = c.category();
    return (c != u'\n' && category == QChar::Other_Control) || category == QChar::Other_Format
        || category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString shown = logText(payload, PayloadForm::Text);
    if (shown.count(u'\n') != lineBreaksIn(payload))
        std::abort();
    for (const QChar c : shown)
        if (hidesOrBreaks(c))
            std::abort();
    if (logText(payload, PayloadForm::Hex).size() != 3 * payload.size())
        std::abort();
    return 0;
}
