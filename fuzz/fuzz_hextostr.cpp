// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// HexToStr on any text, checked against a plain reading of the rules done the
// slow way: drop the spaces, append "0" to an odd count, read pairs until one
// is not two hex digits.

#include "core/hexcodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string slowHexToStr(const std::string &text)
{
    std::string left;
    for (char c : text)
        if (c != ' ')
            left += c;
    if (left.size() % 2 != 0)
        left += '0';
    std::string out;
    for (std::size_t i = 0; i < left.size(); i += 2) {
        const int high = digit(left[i]);
        const int low = digit(left[i + 1]);
        if (high < 0 || low < 0)
            break;
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QByteArray bytes = HexToStr(text);
    if (bytes.toStdString() != slowHexToStr(text.toStdString()))
        std::abort();
    return 0;
}
