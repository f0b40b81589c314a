// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/windowlessrun.h"

#include "app/commandline.h"
#include "app/datagramline.h"
#include "app/exitline.h"
#include "app/quitonsignal.h"

#include "net/receiveddatagram.h"

#include <QCoreApplication>

#include <cstdio>
#include <stdexcept>

namespace {

// "-" names standard output, as the capture's target.
QString capturePath(const QString &file)
{
    return file == QStringLiteral("-") ? QStringLiteral("/dev/stdout") : file;
}

bool writeLine(const QString &line, std::FILE *stream)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream)
        == std::size_t(bytes.size())
        && std::fflush(stream) == 0;
}

} // namespace

WindowlessRun::WindowlessRun(const StartOptions &options, const QByteArray &payload,
                             std::unique_ptr<net::CaptureFile> captureFile)
    : m_options(options)
    , m_payload(payload)
    , m_captureFile(std::move(captureFile))
    , failures([this] { finish(Failed); })
    , statistics({[this] { return endpoint.counters(); }, [this] { endpoint.resetCounters(); },
                  [this] { return m_printed; }})
    , arrivalTimes(logFormat)
    , capture(endpoint, failures)
    , repeatSend([this] { send(); }, failures)
    , autoReply(endpoint, payloadEncoder)
    , sendFile(endpoint, failures,
               [this] {
                   return SendDestination{m_options.destination->host.toLocal8Bit().toStdString(),
                                          m_options.destination->port};
               })
    , m_features({&statistics, &arrivalTimes, &capture, &repeatSend, &autoReply, &sendFile})
{
    statistics.addNotesOf(m_features);
    // Every line begins with the arrival time, the sender and the length.
    arrivalTimes.setShown(true);
    logFormat.addPrefix(arrivalPrefix);
    const TextEncoding encoding =
        options.encoding.isEmpty() ? TextEncoding() : TextEncoding::named(options.encoding).value();
    logFormat.setBody([encoding](const QByteArray &payload, PayloadForm form) {
        return oneLineText(payload, form, encoding);
    });
    payloadEncoder.setRule([encoding](const QString &text, PayloadForm form) {
        return sendPayload(text, form, encoding);
    });
    statistics.setShown(options.statistics);

    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, [this] { finish(0); });
    connect(&endpoint, &UdpEndpoint::received, this, &WindowlessRun::received);
    connect(&endpoint, &UdpEndpoint::sent, this, [this] { afterSend(); });
    // An empty file sends nothing, and ends a run that only sends all the same.
    connect(&sendFile, &SendFile::finished, this, [this](bool succeeded) {
        if (succeeded && sendsOnly())
            finish(0);
    });
}

WindowlessRun::~WindowlessRun()
{
    endpoint.setActive(false);
}

int WindowlessRun::run()
{
    start();
    if (!m_status && !terminationRequested())
        QCoreApplication::exec();
    close();
    if (m_options.statistics)
        writeLine(exitLine(statistics.figures()), stderr);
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
    // Capturing from before the endpoint opens, so that nothing is missed.
    if (m_captureFile)
        capture.start(std::move(m_captureFile));
    else if (!m_options.captureFile.isEmpty())
        failures.run([this] { capture.start(capturePath(m_options.captureFile)); });
    // Answering from the first datagram on.
    if (m_options.replyRules)
        failures.run([this] { autoReply.start(*m_options.replyRules); });
    if (m_options.listenPort && !m_status)
        openEndpoint();
    if (m_status || (!m_options.sendText && m_options.dataFile.isEmpty()))
        return;
    if (m_options.repeatIntervalMs)
        failures.run(
            [this] { repeatSend.start(*m_options.repeatIntervalMs, m_options.repeatCount); });
    else
        QTimer::singleShot(0, this, [this] { failures.run([this] { send(); }); });
}

// Its first datagram goes from the event loop. A file that cannot be read
// now is a command line that cannot be followed.
bool WindowlessRun::startSendFile()
{
    try {
        sendFile.start(m_options.sendFile, m_options.sendChunk, m_options.sendRate);
    } catch (const std::exception &error) {
        writeLine(QStringLiteral("tamseludp: --send-file: ") + QString::fromLocal8Bit(error.what()),
                  stderr);
        m_status = badCommandLineStatus;
        return false;
    }
    return true;
}

void WindowlessRun::openEndpoint()
{
    failures.run([this] {
        try {
            endpoint.setDefaultPort(*m_options.listenPort);
            endpoint.setActive(true);
        } catch (const std::exception &error) {
            throw std::runtime_error(
                QStringLiteral("--listen %1: ").arg(*m_options.listenPort).toStdString()
                + error.what());
        }
    });
}

void WindowlessRun::send()
{
    const SendTarget &to = *m_options.destination;
    try {
        endpoint.send(to.host.toLocal8Bit().toStdString(), to.port,
                      std::string_view(m_payload.constData(), std::size_t(m_payload.size())));
    } catch (const std::exception &error) {
        throw std::runtime_error(
            QStringLiteral("send to %1:%2: ").arg(to.host).arg(to.port).toStdString()
            + error.what());
    }
}

void WindowlessRun::afterSend()
{
    if (m_wait.isActive())
        m_wait.start();
    // The repetition counts its beat once the send has returned.
    QTimer::singleShot(0, this, [this] {
        if (sendsOnly() && !repeatSend.active() && !sendFile.active())
            finish(0);
    });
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
    if (m_options.captureFile != QStringLiteral("-")) {
        const PayloadForm form = m_options.hexDisplay ? PayloadForm::Hex : PayloadForm::Text;
        print(logFormat.line(datagram, form));
    }
    if (m_options.expectCount && m_arrived >= *m_options.expectCount)
        finish(0);
}

void WindowlessRun::print(const QString &line)
{
    if (m_status)
        return;
    if (writeLine(line, stdout))
        ++m_printed;
    else
        finish(0); // no one reads any more
}

// Asked from a hand-over as well: the loop ends once it has returned.
void WindowlessRun::finish(int status)
{
    if (!m_status)
        m_status = status;
    QCoreApplication::exit(0);
}

void WindowlessRun::close()
{
    m_wait.stop();
    for (Feature *feature : m_features)
        feature->close();
    endpoint.setActive(false);
}
