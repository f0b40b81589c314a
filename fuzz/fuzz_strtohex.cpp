// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// StrToHex on any bytes: exactly three characters per byte, and HexToStr
// reads the text back to the same bytes.

#include "core/hexcodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QByteArray text = StrToHex(bytes);
    if (text.size() != 3 * bytes.size())
        std::abort();
    if (HexToStr(text) != bytes)
        std::abort();
    return 0;
}
