// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/rttreport.h"

#include "core/measurereport.h"

#include <QStringList>

#include <array>

namespace {

// Turns the counts and the histogram of echoed probes into report text and JSON lines. figuresOf
// draws five figures from a histogram, and the text and JSON forms both build on it, so they show
// the same values in different units. The interval lines and the JSON summary wrap the echo counts
// in a net::StreamReport, let the measuring report write its usual line and then append the
// figures. Nothing is kept between calls.
constexpr std::array<double, 3> Percentiles{0.5, 0.9, 0.99};

// min, p50, p90, p99, max in ns.
std::array<std::uint64_t, 5> figuresOf(const net::RttHistogram &roundTrips)
{
    // The minimum of an empty histogram is set to 0 here; callers that must tell "no echoes" from
    // a real 0 check count() themselves.
    std::array<std::uint64_t, 5> figures{roundTrips.count() > 0 ? roundTrips.min() : 0};
    for (std::size_t i = 0; i < Percentiles.size(); ++i)
        figures[i + 1] = roundTrips.percentile(Percentiles[i]);
    figures[4] = roundTrips.max();
    return figures;
}

QString joined(const net::RttHistogram &roundTrips, double nsPerUnit, const QString &separator)
{
    QStringList parts;
    for (const std::uint64_t ns : figuresOf(roundTrips))
        parts << QString::number(double(ns) / nsPerUnit, 'f', 3);
    return parts.join(separator);
}

// line, a JSON object, with "rtt_us":{"min","p50","p90","p99","max"} appended.
QString withRttKeys(QString line, const net::RttHistogram &roundTrips)
{
    // Drops the closing brace, so line must end in it, without a newline, and hold at least one
    // key for the comma to follow: {"a":1} becomes {"a":1,"rtt_us":{...}}.
    line.chop(1);
    const auto figures = figuresOf(roundTrips);
    const bool none = roundTrips.count() == 0;
    QStringList keys;
    // The names pair with figuresOf by index, so both must keep the same order. 1234567 ns is
    // written as 1234.567; without echoes each value is null.
    const std::array<const char *, 5> names{"min", "p50", "p90", "p99", "max"};
    for (std::size_t i = 0; i < names.size(); ++i)
        keys << QStringLiteral("\"%1\":%2")
                    .arg(QLatin1StringView(names[i]),
                         none ? QStringLiteral("null")
                              : QString::number(double(figures[i]) / 1000, 'f', 3));
    return line + QStringLiteral(",\"rtt_us\":{") + keys.join(u',') + QStringLiteral("}}");
}

// The echoes of an interval as a stream measuring reports them.
net::StreamReport echoesOf(std::uint32_t stream, const net::RttFigures &interval)
{
    net::StreamReport echoes;
    echoes.stream = stream;
    echoes.interval = interval.echoes;
    return echoes;
}

} // namespace

QString rttFiguresText(const net::RttHistogram &roundTrips)
{
    if (roundTrips.count() == 0)
        return QStringLiteral("rtt min/p50/p90/p99/max = -");
    return QStringLiteral("rtt min/p50/p90/p99/max = %1 ms")
        .arg(joined(roundTrips, 1e6, QStringLiteral("/")));
}

QString rttSummaryText(std::uint32_t stream, const net::RttFigures &total, std::uint64_t sent)
{
    const std::uint64_t received = total.echoes.received;
    // Capped so that the unsigned difference cannot wrap: 10 sent and 12 received gives 0 lost,
    // 200 sent and 197 received gives 3, or 1.5%.
    const std::uint64_t lost = sent - std::min(sent, received);
    const double lostPercent = sent > 0 ? 100.0 * double(lost) / double(sent) : 0;
    return QStringLiteral("--- round trips of stream %1 ---\n"
                          "%2 probes sent, %3 echoes received, %4 lost (%5%), %6 duplicated, "
                          "%7 reordered\n")
               .arg(stream, 8, 16, QLatin1Char('0'))
               .arg(sent)
               .arg(received)
               .arg(lost)
               .arg(QString::number(lostPercent, 'f', 1))
               .arg(total.echoes.duplicated)
               .arg(total.echoes.reordered)
        + rttFiguresText(total.roundTrips) + u'\n';
}

// The highest sequence comes from sent, not from the last echo seen: 10 probes give 9 even if
// nothing after 6 came back.
QString rttSummaryJsonLine(std::uint32_t stream, const net::RttFigures &total, std::uint64_t sent,
                           qint64 startUs, qint64 endUs)
{
    net::StreamReport echoes;
    echoes.stream = stream;
    echoes.total = total.echoes;
    // Every probe sent was expected back: sequences 0 to sent − 1.
    echoes.highest = sent > 0 ? sent - 1 : 0;
    return withRttKeys(summaryJsonLine(echoes, startUs, endUs), total.roundTrips);
}

QString rttIntervalJsonLine(std::uint32_t stream, const net::RttFigures &interval, qint64 startUs,
                            qint64 endUs)
{
    return withRttKeys(intervalJsonLine(echoesOf(stream, interval), startUs, endUs),
                       interval.roundTrips);
}

QString rttIntervalTextLine(std::uint32_t stream, const net::RttFigures &interval, qint64 startUs,
                            qint64 endUs)
{
    return intervalTextLine(echoesOf(stream, interval), startUs, endUs) + u' '
        + rttFiguresText(interval.roundTrips);
}
