// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Throughput of the text rules: HexToStr, StrToHex, integerFromText and
// logText. Prints MB/s for 1 MB and 8 MB inputs (the figures should stay level
// if the work grows linearly with the input), texts per second for the
// integers, and datagrams per second for log lines of the largest datagram;
// fails when a log line of printable ASCII costs more than its goal.

#include "net/integertext.h"
#include "core/hexcodec.h"
#include "core/payloadtext.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr qsizetype MB = 1024 * 1024;
constexpr int Repeats = 5;

volatile qsizetype sink = 0;

QByteArray randomBytes(qsizetype size)
{
    QRandomGenerator random(7);
    QByteArray data(size, Qt::Uninitialized);
    for (char &c : data)
        c = static_cast<char>(random.bounded(256));
    return data;
}

// Hex text of about `size` bytes: pairs in mixed case, with one to three
// spaces between pairs and now and then a space inside a pair.
QByteArray hexText(qsizetype size)
{
    static constexpr char digits[] = "0123456789abcdefABCDEF";
    QRandomGenerator random(11);
    QByteArray text;
    text.reserve(size + 8);
    while (text.size() < size) {
        text += digits[random.bounded(22)];
        if (random.bounded(8) == 0)
            text += ' ';
        text += digits[random.bounded(22)];
        text += QByteArray(1 + random.bounded(3), ' ');
    }
    text.truncate(size);
    return text;
}

// Best of a few runs, in seconds.
template <typename F>
double bestSeconds(F &&work)
{
    double best = 1e300;
    for (int i = 0; i < Repeats; ++i) {
        const auto start = Clock::now();
        work();
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

void benchHex(qsizetype size)
{
    const QByteArray text = hexText(size);
    const double hexToStr = bestSeconds([&] { sink = sink + HexToStr(text).size(); });
    const QByteArray parsed = HexToStr(text);
    std::printf("HexToStr  %2lld MB of hex text: %8.1f MB/s  (%lld bytes out)\n",
                static_cast<long long>(size / MB), double(size) / MB / hexToStr,
                static_cast<long long>(parsed.size()));

    const QByteArray data = randomBytes(size);
    const double strToHex = bestSeconds([&] { sink = sink + StrToHex(data).size(); });
    std::printf("StrToHex  %2lld MB of bytes:    %8.1f MB/s in, %8.1f MB/s out\n",
                static_cast<long long>(size / MB), double(size) / MB / strToHex,
                3.0 * double(size) / MB / strToHex);
}

void benchIntegers(std::size_t count)
{
    static const char *const samples[] = {
        "8000",      "  65535", "-1",  "2147483647", "-2147483648",
        "$7FFFFFFF", "0x1F",    "X0a", "$000000001", "2147483648",
        "12a",       "",        "80 ", "--5",        "$100000000",
    };
    std::vector<std::string> texts;
    texts.reserve(count);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        texts.emplace_back(samples[i % std::size(samples)]);
        bytes += texts.back().size();
    }
    const double seconds = bestSeconds([&] {
        qsizetype valid = 0;
        for (const std::string &t : texts)
            valid += net::integerFromText(t).has_value();
        sink = sink + valid;
    });
    std::printf("integerFromText %zu texts:  %8.1f M texts/s, %8.1f MB/s\n", count,
                double(count) / seconds / 1e6, double(bytes) / MB / seconds);
}

// Log lines of 8192-byte datagrams: mixed ASCII, CJK, controls and marks.
void benchLogText(int count)
{
    const QByteArray unit =
        QString(QStringLiteral("hello 对方端口 \t\x1b[0m e\u0301 \u202E ok\r\n")).toUtf8();
    QByteArray payload;
    while (payload.size() < 8192)
        payload += unit;
    payload.truncate(8192);
    const double seconds = bestSeconds([&] {
        qsizetype shown = 0;
        for (int i = 0; i < count; ++i)
            shown += logText(payload, PayloadForm::Text).size();
        sink = sink + shown;
    });
    std::printf("logText   %d datagrams of 8192 bytes: %8.0f datagrams/s, %8.1f MB/s\n", count,
                count / seconds, count * 8192.0 / MB / seconds);
}

// Log lines of 8192 bytes of printable ASCII in UTF-8, the most common
// payload: goal under 50 microseconds a datagram.
bool benchPrintableLogText(int count)
{
    QByteArray payload(8192, Qt::Uninitialized);
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(0x20 + i % 95);
    const double seconds = bestSeconds([&] {
        qsizetype shown = 0;
        for (int i = 0; i < count; ++i)
            shown += logText(payload, PayloadForm::Text).size();
        sink = sink + shown;
    });
    const double microseconds = seconds / count * 1e6;
    constexpr double Goal = 50;
    std::printf(
        "logText   %d printable ASCII datagrams of 8192 bytes: %6.1f us each (goal < %.0f)\n",
        count, microseconds, Goal);
    return microseconds < Goal;
}

} // namespace

int main()
{
    benchHex(1 * MB);
    benchHex(8 * MB);
    benchIntegers(1'000'000);
    benchIntegers(8'000'000);
    benchLogText(2000);
    return benchPrintableLogText(2000) ? 0 : 1;
}
