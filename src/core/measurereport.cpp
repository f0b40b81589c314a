// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/measurereport.h"

#include <QDateTime>
#include <QStringList>

#include <chrono>

namespace {

// One line of the report, whichever its form.
struct ReportRow
{
    // The type is put into JSON unescaped, so it must stay a plain word such as "interval" or
    // "summary".
    QLatin1StringView type;
    // Both references borrow from the caller's StreamReport, so a row must not outlive the call it
    // is built for.
    const net::StreamReport &stream;
    const net::StreamFigures &figures;
    // Kept apart from figures because its source differs: an interval row takes the skipped count,
    // a summary row takes stream.lost().
    std::uint64_t lost;
    qint64 startUs;
    qint64 endUs;

    double seconds() const { return double(endUs - startUs) / 1e6; }
    // An empty or backward span gives 0 instead of a division by zero or a negative rate. For
    // example, 500 datagrams from 0 to 2'000'000 µs give 250 per second.
    double perSecond(double amount) const { return endUs > startUs ? amount / seconds() : 0; }
    std::optional<double> delayVariationNs() const
    {
        if (!figures.hasDelay())
            return std::nullopt;
        return double(figures.delayMaxNs) - double(figures.delayMinNs);
    }
};

// The remainder is padded to six digits, or the fraction would change value: 5'000'042 µs must
// read 5.000042, not 5.42. Expects a time not before the epoch, since a negative remainder would
// bring its own sign.
QString epochSecondsText(qint64 us)
{
    return QStringLiteral("%1.%2").arg(us / 1'000'000).arg(us % 1'000'000, 6, 10, QLatin1Char('0'));
}

// QDateTime counts only milliseconds, so it supplies the time down to the second and the six-digit
// fraction is taken from us itself.
QString localTimeText(qint64 us)
{
    return QDateTime::fromMSecsSinceEpoch(us / 1000).toString(QStringLiteral("HH:mm:ss"))
        + QStringLiteral(".%1").arg(us % 1'000'000, 6, 10, QLatin1Char('0'));
}

// Three decimals keep whole nanoseconds: 12345 ns gives "12.345". The unit is left to the caller,
// because JSON needs the bare number.
QString microsecondsNumber(double ns)
{
    return QString::number(ns / 1000, 'f', 3);
}

QString jsonMicroseconds(std::optional<double> ns)
{
    return ns ? microsecondsNumber(*ns) : QStringLiteral("null");
}

// Delay is prepared first, as an object or a bare null, so its key is present even when no delay
// was measured. The line is joined from separately filled pieces, each numbering its placeholders
// from %1.
QString jsonLine(const ReportRow &row)
{
    const net::StreamFigures &f = row.figures;
    QString delay = QStringLiteral("null");
    if (f.hasDelay())
        delay =
            QStringLiteral("{\"min\":%1,\"mean\":%2,\"max\":%3}")
                .arg(microsecondsNumber(double(f.delayMinNs)), microsecondsNumber(f.delayMeanNs()),
                     microsecondsNumber(double(f.delayMaxNs)));
    // Neither string needs JSON escaping: the type is a fixed word and streamName() gives hex
    // digits or "other". Further down, the rates are taken from arrived and arrivedBytes, not from
    // received, and bytes are multiplied by 8 for bits: 1250 bytes in one second give 10000.
    return QStringLiteral("{\"type\":\"%1\",\"stream\":\"%2\",\"start\":%3,\"end\":%4,")
               .arg(row.type, streamName(row.stream), epochSecondsText(row.startUs),
                    epochSecondsText(row.endUs))
        + QStringLiteral("\"received\":%1,\"lost\":%2,\"duplicated\":%3,\"reordered\":%4,"
                         "\"too_old\":%5,")
              .arg(f.received)
              .arg(row.lost)
              .arg(f.duplicated)
              .arg(f.reordered)
              .arg(f.tooOld)
        + QStringLiteral("\"jitter_us\":%1,\"delay_us\":%2,\"delay_var_us\":%3,")
              .arg(jsonMicroseconds(f.jitterNs), delay, jsonMicroseconds(row.delayVariationNs()))
        + QStringLiteral("\"rate_pps\":%1,\"rate_bps\":%2}")
              .arg(QString::number(row.perSecond(double(f.arrived)), 'f', 1),
                   QString::number(row.perSecond(8.0 * double(f.arrivedBytes)), 'f', 0));
}

QString delayText(const ReportRow &row)
{
    const net::StreamFigures &f = row.figures;
    // This return must come before the text below, which dereferences delayVariationNs(); that is
    // empty under the same condition.
    if (!f.hasDelay())
        return QStringLiteral("delay -");
    return QStringLiteral("delay min/mean/max %1/%2/%3 µs var %4 µs")
        .arg(microsecondsNumber(double(f.delayMinNs)), microsecondsNumber(f.delayMeanNs()),
             microsecondsNumber(double(f.delayMaxNs)), microsecondsNumber(*row.delayVariationNs()));
}

// The caller words the counts, since an interval and a summary describe them differently. They are
// appended rather than passed through arg(), so a percent sign in them cannot be taken for a
// placeholder.
QString textLine(const ReportRow &row, const QString &counts)
{
    const net::StreamFigures &f = row.figures;
    return QStringLiteral("%1 %2 to %3 stream %4: ")
               .arg(row.type, localTimeText(row.startUs), localTimeText(row.endUs),
                    streamName(row.stream))
        + counts
        + QStringLiteral(" duplicated %1 reordered %2 too_old %3 jitter %4 ")
              .arg(f.duplicated)
              .arg(f.reordered)
              .arg(f.tooOld)
              .arg(microsecondsText(f.jitterNs))
        + delayText(row)
        + QStringLiteral(" rate %1 pps %2 bit/s")
              .arg(QString::number(row.perSecond(double(f.arrived)), 'f', 1),
                   QString::number(row.perSecond(8.0 * double(f.arrivedBytes)), 'f', 0));
}

} // namespace

// Reads the wall clock, which can be set back between two calls; perSecond() answers such a span
// with 0.
qint64 epochMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QString streamName(const net::StreamReport &stream)
{
    // The flag is tested first, so the stream number of an "other" report is never printed.
    // Otherwise the number is padded with zeros: 0x1a2b gives "00001a2b".
    if (stream.other)
        return QStringLiteral("other");
    return QStringLiteral("%1").arg(stream.stream, 8, 16, QLatin1Char('0'));
}

std::optional<double> meanDelayNs(const net::StreamFigures &figures)
{
    // The mean is asked for only when there are delays to average.
    if (!figures.hasDelay())
        return std::nullopt;
    return figures.delayMeanNs();
}

QString microsecondsText(std::optional<double> ns)
{
    return ns ? microsecondsNumber(*ns) + QStringLiteral("µs") : QStringLiteral("-");
}

QString intervalJsonLine(const net::StreamReport &stream, qint64 startUs, qint64 endUs)
{
    // Within an interval, lost means the sequences skipped in it, not the stream's overall loss
    // that the summary reports.
    return jsonLine({QLatin1StringView("interval"), stream, stream.interval,
                     stream.interval.skipped, startUs, endUs});
}

QString summaryJsonLine(const net::StreamReport &stream, qint64 startUs, qint64 endUs)
{
    return jsonLine(
        {QLatin1StringView("summary"), stream, stream.total, stream.lost(), startUs, endUs});
}

QString intervalTextLine(const net::StreamReport &stream, qint64 startUs, qint64 endUs)
{
    const ReportRow row{QLatin1StringView("interval"), stream,  stream.interval,
                        stream.interval.skipped,       startUs, endUs};
    return textLine(row,
                    QStringLiteral("received %1 lost %2")
                        .arg(stream.interval.received)
                        .arg(stream.interval.skipped));
}

QString summaryTextLine(const net::StreamReport &stream, qint64 startUs, qint64 endUs)
{
    // Pairs the total figures with stream.lost(), as summaryJsonLine() does, so both forms report
    // the same loss.
    const ReportRow row{
        QLatin1StringView("summary"), stream, stream.total, stream.lost(), startUs, endUs};
    QString counts = QStringLiteral("received %1").arg(stream.total.received);
    // An "other" report gets only its received count here: no expected count, sequence range or
    // loss is printed for it.
    if (!stream.other) {
        const std::uint64_t expected = stream.expected();
        // With 5 lost of 200 expected the share reads 2.500%. When nothing was expected it reads
        // 0.000%, which avoids dividing by zero.
        counts +=
            QStringLiteral(" of %1 expected (sequences %2 to %3) lost %4 (%5%)")
                .arg(expected)
                .arg(stream.lowest)
                .arg(stream.highest)
                .arg(stream.lost())
                .arg(QString::number(
                    expected > 0 ? 100.0 * double(stream.lost()) / double(expected) : 0.0, 'f', 3));
    }
    return textLine(row, counts);
}

QString unseenLossNote()
{
    return QStringLiteral("(a receiver cannot see what was lost after a stream's last received "
                          "sequence)");
}
