// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/windowlessrun.h"

#include "app/commandline.h"
#include "app/datagramline.h"
#include "app/exitline.h"
#include "app/quitonsignal.h"
#include "core/measurereport.h"
#include "core/rttreport.h"
#include "core/startfeatures.h"

#include "net/receiveddatagram.h"
#include "net/socketerror.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <unistd.h>

WindowlessRun::WindowlessRun(const StartOptions &options, const std::optional<QByteArray> &payload,
                             std::unique_ptr<net::CaptureFile> captureFile)
    : m_options(options)
    , m_payload(payload)
    , m_captureFile(std::move(captureFile))
    , m_failures([this] { finish(Failed); })
    , m_features({.failures = m_failures,
                  .destination = [this] { return destination(); },
                  .localAddressText = [this] { return m_options.bindAddress; },
                  .sendOnce = [this] { send(); },
                  .displayForm = [this] { return displayForm(); },
                  .showSent =
                      [this](const LogEntry &entry) {
                          if (printsDatagrams())
                              print(entry.text, false);
                      },
                  .shownLines = [this] { return m_printed; },
                  .logText = [] { return QString(); },
                  .sendPayload = [this] { return m_payload.value_or(QByteArray()); }})
{
    // Every line begins with the arrival time, the sender and the length,
    // and shows its payload on that one line.
    m_features.arrivalTimes.setShown(true);
    m_features.senders.setShown(true);
    m_features.logFormat.addPrefix(lengthPrefix);
    m_features.logFormat.setBody([this](const QByteArray &payload, PayloadForm form) {
        return oneLineText(payload, form, m_features.encodingChoice.encoding());
    });

    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, [this] { finish(0); });
    connect(&m_features.measure, &Measure::intervalEnded, this, &WindowlessRun::reportInterval);
    connect(&m_features.endpoint, &UdpEndpoint::received, this, &WindowlessRun::received);
    connect(&m_features.endpoint, &UdpEndpoint::sent, this, [this] { afterSend(); });
    connect(&m_features.endpoint, &UdpEndpoint::refused, this, &WindowlessRun::refused);
    // An empty file sends nothing, and ends a run that only sends all the same.
    connect(&m_features.sendFile, &SendFile::finished, this, [this](bool succeeded) {
        if (succeeded && sendsOnly())
            finish(0);
    });
    connect(&m_features.pacedLoad, &PacedLoad::finished, this, &WindowlessRun::loadFinished);
    connect(&m_features.savedSends, &SavedSends::finished, this, [this](bool succeeded) {
        if (succeeded && sendsOnly())
            finish(0);
    });
    connect(&m_features.roundTrips, &RoundTrips::intervalEnded, this,
            &WindowlessRun::reportRoundTripInterval);
    connect(&m_features.roundTrips, &RoundTrips::finished, this, [this](const auto &whole) {
        reportRoundTrips(whole);
        if (sendsOnly())
            finish(0);
    });
}

WindowlessRun::~WindowlessRun() = default;

int WindowlessRun::run()
{
    if (!terminationRequested())
        start();
    if (!m_status && !terminationRequested())
        QCoreApplication::exec();
    close();
    // Standard error that does not take it at once does not hold the end.
    if (m_options.statistics)
        StandardStream(STDERR_FILENO)
            .writeWithoutWaiting((exitLine(m_features.statistics.figures()) + u'\n').toUtf8());
    if (m_status && *m_status != 0)
        return *m_status;
    if (m_options.expectCount && m_arrived < *m_options.expectCount)
        return FewerThanExpected;
    return 0;
}

void WindowlessRun::start()
{
    // The file is opened before anything is sent or opened.
    if (!m_options.sendFile.isEmpty() && !startSendFile())
        return;
    if (m_options.waitMs)
        m_wait.start(*m_options.waitMs);
    startFeatures(m_options, m_features, std::move(m_captureFile));
    if (m_options.listenPort && !m_status)
        openEndpoint();
    if (m_status)
        return;
    // A load's data is its payload, not a send of its own.
    if (m_options.load) {
        startSends(m_options, m_features);
        return;
    }
    if (!m_options.sendSaved.isEmpty()) {
        QTimer::singleShot(0, this, [this] { startSends(m_options, m_features); });
        return;
    }
    if (!m_options.sendText && m_options.dataFile.isEmpty())
        return;
    if (!m_payload) {
        if (sendsOnly())
            finish(0);
        return;
    }
    if (m_options.repeatIntervalMs)
        startSends(m_options, m_features);
    else
        QTimer::singleShot(0, this, [this] { m_failures.run([this] { send(); }); });
}

// Its first datagram goes from the event loop. A file that cannot be read
// now is a command line that cannot be followed.
bool WindowlessRun::startSendFile()
{
    try {
        m_features.sendFile.start(m_options.sendFile, m_options.sendChunk, m_options.sendRate,
                                  m_options.sendCount);
    } catch (const std::exception &error) {
        StandardStream(STDERR_FILENO)
            .write((QStringLiteral("tamseludp: --send-file: ")
                    + QString::fromLocal8Bit(error.what()) + u'\n')
                       .toLocal8Bit(),
                   terminationFd());
        m_status = badCommandLineStatus;
        return false;
    }
    return true;
}

void WindowlessRun::openEndpoint()
{
    m_failures.run([this] {
        try {
            m_features.endpoint.setDefaultPort(*m_options.listenPort);
            m_features.endpoint.setActive(true);
        } catch (const std::exception &error) {
            throw std::runtime_error(
                QStringLiteral("--listen %1: ").arg(*m_options.listenPort).toStdString()
                + error.what());
        }
    });
}

Destination WindowlessRun::destination() const
{
    if (!m_options.destination)
        throw std::invalid_argument("no --to");
    return *m_options.destination;
}

PayloadForm WindowlessRun::displayForm() const
{
    return m_options.hexDisplay ? PayloadForm::Hex : PayloadForm::Text;
}

void WindowlessRun::send()
{
    const Destination to = destination();
    // Fields are filled again for each send.
    const QByteArray payload = m_options.fields && m_options.sendText
        ? m_features.payloadEncoder.encode(*m_options.sendText,
                                           m_options.hexSend ? PayloadForm::Hex : PayloadForm::Text)
        : *m_payload;
    try {
        m_features.endpoint.send(
            to, std::string_view(payload.constData(), std::size_t(payload.size())));
    } catch (const std::exception &error) {
        // A look-up given up because the run ends is no failure of the send.
        const auto *socketError = dynamic_cast<const net::SocketError *>(&error);
        if (socketError && socketError->code() == EINTR && (m_status || terminationRequested()))
            return;
        throw std::runtime_error(
            (QStringLiteral("send to ") + destinationText(to) + QStringLiteral(": ")).toStdString()
            + error.what());
    }
}

void WindowlessRun::afterSend()
{
    if (m_wait.isActive())
        m_wait.start();
    // The repetition counts its beat once the send has returned.
    QTimer::singleShot(0, this, [this] {
        if (sendsOnly() && !m_features.repeatSend.active() && !m_features.sendFile.active()
            && !m_features.savedSends.playing())
            finish(0);
    });
}

// A load short of its rate is no failure: it says so and the run goes on.
void WindowlessRun::loadFinished(const net::LoadProgress &progress, bool shortOfRate)
{
    if (shortOfRate)
        StandardStream(STDERR_FILENO)
            .writeWithoutWaiting(QStringLiteral("tamseludp: --load: %1 datagrams a second, short "
                                                "of the %2 asked\n")
                                     .arg(qRound64(progress.achievedPerSecond()))
                                     .arg(m_options.loadPlan.perSecond)
                                     .toUtf8());
    // --rtt awaits the last echoes first.
    if (!m_options.rtt && sendsOnly())
        finish(0);
}

bool WindowlessRun::sendsOnly() const
{
    return !m_options.listenPort && !m_options.waitMs && !m_options.expectCount;
}

void WindowlessRun::received(const net::ReceivedDatagram &datagram)
{
    if (datagram.payload.empty())
        return;
    ++m_arrived;
    if (m_wait.isActive())
        m_wait.start();
    if (printsDatagrams())
        print(m_features.logFormat.line(datagram, displayForm()), true);
    if (m_options.expectCount && m_arrived >= *m_options.expectCount)
        finish(0);
}

// A run that waits for datagrams that a refusal says will not come ends.
void WindowlessRun::refused(const net::Refusal &refusal)
{
    m_refusals.add(refusal);
    if (m_options.expectCount && m_arrived < *m_options.expectCount)
        finish(Failed);
}

void WindowlessRun::print(const QString &line, bool counted)
{
    if (m_status)
        return;
    switch (m_output.write((line + u'\n').toUtf8(), terminationFd())) {
    case StandardStream::Outcome::Written:
        if (counted)
            ++m_printed;
        break;
    case StandardStream::Outcome::Stopped: finish(0); break;
    case StandardStream::Outcome::Failed:
        if (m_output.error() == EPIPE)
            finish(0); // no one reads any more
        else
            m_failures.report(QStringLiteral("standard output: ")
                              + QString::fromLocal8Bit(std::strerror(m_output.error())));
        break;
    }
}

bool WindowlessRun::printsDatagrams() const
{
    return m_options.captureFile != QStringLiteral("-") && !m_options.quiet
        && m_options.report != StartOptions::ReportForm::Json;
}

void WindowlessRun::reportInterval(const MeasureInterval &interval)
{
    const bool json = m_options.report == StartOptions::ReportForm::Json;
    QString lines;
    for (const net::StreamReport &stream : interval.streams)
        lines += (json ? intervalJsonLine(stream, interval.startUs, interval.endUs)
                       : intervalTextLine(stream, interval.startUs, interval.endUs))
            + u'\n';
    writeReport(lines);
}

// After the last interval: each stream over the whole measurement.
void WindowlessRun::reportSummaries()
{
    const bool json = m_options.report == StartOptions::ReportForm::Json;
    const MeasureInterval &last = m_features.measure.latest();
    QString lines;
    for (const net::StreamReport &stream : last.streams)
        lines += (json ? summaryJsonLine(stream, m_features.measure.startedUs(), last.endUs)
                       : summaryTextLine(stream, m_features.measure.startedUs(), last.endUs))
            + u'\n';
    if (!json && !last.streams.empty())
        lines += unseenLossNote() + u'\n';
    writeReport(lines);
}

void WindowlessRun::reportRoundTripInterval(const RoundTripInterval &interval)
{
    const std::uint32_t stream = m_features.roundTrips.stream();
    writeReport((m_options.report == StartOptions::ReportForm::Json
                     ? rttIntervalJsonLine(stream, interval.report.interval, interval.startUs,
                                           interval.endUs)
                     : rttIntervalTextLine(stream, interval.report.interval, interval.startUs,
                                           interval.endUs))
                + u'\n');
}

void WindowlessRun::reportRoundTrips(const RoundTripInterval &whole)
{
    const std::uint32_t stream = m_features.roundTrips.stream();
    const std::uint64_t sent = m_features.roundTrips.sent();
    writeReport(
        m_options.report == StartOptions::ReportForm::Json
            ? rttSummaryJsonLine(stream, whole.report.total, sent, whole.startUs, whole.endUs)
                + u'\n'
            : rttSummaryText(stream, whole.report.total, sent));
}

// Reports are written until the end, even once the run is ending: only a
// signal while standard output does not take them cuts them short.
void WindowlessRun::writeReport(const QString &lines)
{
    if (lines.isEmpty() || m_reportFailed)
        return;
    const StandardStream::Outcome outcome = m_output.write(lines.toUtf8(), terminationFd());
    if (outcome == StandardStream::Outcome::Written)
        return;
    m_reportFailed = true;
    if (outcome == StandardStream::Outcome::Failed && m_output.error() != EPIPE)
        m_failures.report(QStringLiteral("standard output: ")
                          + QString::fromLocal8Bit(std::strerror(m_output.error())));
}

// Asked from a hand-over as well: the loop ends once it has returned.
void WindowlessRun::finish(int status)
{
    // However the run ended, a failure that follows still tells: a command
    // line that could not be followed first, then a failure, then the rest.
    const auto weight = [](int each) {
        return each == badCommandLineStatus ? 2 : each == Failed ? 1 : 0;
    };
    if (!m_status || weight(status) > weight(*m_status))
        m_status = status;
    QCoreApplication::exit(0);
}

void WindowlessRun::close()
{
    m_wait.stop();
    m_features.close();
    m_features.endpoint.setActive(false);
    m_refusals.flush();
    if (m_features.measure.on()) {
        m_features.measure.setOn(false);
        reportSummaries();
    }
}
