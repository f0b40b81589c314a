// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "app/refusalnotices.h"
#include "app/runfailures.h"
#include "app/standardstream.h"
#include "core/featureset.h"
#include "core/startoptions.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

#include <unistd.h>

// The program without a window (--no-window): the window's endpoint and
// features, the same set started from the same options, under QtCore alone.
// Each received datagram becomes one line on standard output; failures are
// lines on standard error and end the run.
class WindowlessRun : public QObject
{
    Q_OBJECT

public:
    // The exit statuses besides 0 and 2.
    static constexpr int FewerThanExpected = 1;
    static constexpr int Failed = 3;

    // payload: what to send when options ask for a send, none when there is
    // nothing to send (standard input was closed at start); captureFile: the
    // capture's file opened for options.captureFile (else opened here).
    WindowlessRun(const StartOptions &options, const std::optional<QByteArray> &payload,
                  std::unique_ptr<net::CaptureFile> captureFile = nullptr);
    ~WindowlessRun() override;

    // Opens, sends and prints until the run ends; returns the exit status.
    int run();

private:
    void start();
    void openEndpoint();
    Destination destination() const;
    PayloadForm displayForm() const;
    void send();
    void received(const net::ReceivedDatagram &datagram);
    void refused(const net::Refusal &refusal);
    void afterSend();
    bool startSendFile();
    void loadFinished(const net::LoadProgress &progress, bool shortOfRate);
    void print(const QString &line, bool counted);
    bool printsDatagrams() const;
    void reportInterval(const MeasureInterval &interval);
    void reportSummaries();
    void reportRoundTripInterval(const RoundTripInterval &interval);
    void reportRoundTrips(const RoundTripInterval &whole);
    void writeReport(const QString &lines);
    void finish(int status);
    void close();
    bool sendsOnly() const;

    StartOptions m_options;
    std::optional<QByteArray> m_payload;
    std::unique_ptr<net::CaptureFile> m_captureFile;
    std::optional<int> m_status;
    qint64 m_printed = 0;
    bool m_reportFailed = false;
    qint64 m_arrived = 0;
    QTimer m_wait;

    StandardStream m_output{STDOUT_FILENO};
    RefusalNotices m_refusals{[](const QString &line) {
        StandardStream(STDERR_FILENO).writeWithoutWaiting((line + u'\n').toUtf8());
    }};
    RunFailures m_failures;
    FeatureSet m_features;
};
