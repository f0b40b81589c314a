// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/windowstart.h"

#include "ui/sendbox.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

void applyStartOptions(const StartOptions &options, MainWindow &form,
                       std::unique_ptr<net::CaptureFile> captureFile)
{
    if (options.destination) {
        form.m_peerAddressEdit->setText(options.destination->host);
        form.m_peerPortEdit->setText(QString::number(options.destination->port));
    }
    if (options.sendText)
        form.m_sendBox->setPlainText(*options.sendText);
    if (options.hexSend)
        form.m_hexSendBox->setChecked(true);
    if (options.hexDisplay)
        form.m_hexDisplayBox->setChecked(true);
    if (options.statistics)
        form.statistics.setShown(true);
    if (options.timestamps)
        form.arrivalTimes.setShown(true);
    if (options.showSender)
        form.senders.setShown(true);
    if (options.showSent)
        form.sentLines.setShown(true);
    if (options.hexDump)
        form.hexDumpDisplay.setShown(true);
    if (!options.encoding.isEmpty())
        form.encodingChoice.setEncoding(TextEncoding::named(options.encoding).value());
    // The reach options before the endpoint opens; none of them fails here,
    // the command line having checked them.
    form.failures.run([&] {
        NetworkOptions &reach = form.networkOptions;
        if (options.ipv6)
            reach.setIpv6(true);
        if (options.broadcast)
            reach.setBroadcast(true);
        if (options.multicastHops)
            reach.setMulticastHops(*options.multicastHops);
        if (options.multicastLoop)
            reach.setMulticastLoop(*options.multicastLoop);
        for (const QString &group : options.joins)
            reach.join(group);
        if (!options.bindAddress.isEmpty()) {
            form.m_localAddressEdit->setText(options.bindAddress);
            reach.setBindLocal(true);
        }
    });
    // Capturing from before the endpoint opens, so that nothing is missed.
    if (captureFile)
        form.capture.start(std::move(captureFile));
    else if (!options.captureFile.isEmpty())
        form.failures.run([&] {
            form.capture.start(options.captureFile == QStringLiteral("-")
                                   ? QStringLiteral("/dev/stdout")
                                   : options.captureFile);
        });
    // Answering from the first datagram on.
    if (options.replyRules)
        form.failures.run([&] { form.autoReply.start(*options.replyRules); });
    if (options.listenPort) {
        form.m_localPortEdit->setText(QString::number(*options.listenPort));
        form.start();
    }
    if (options.repeatIntervalMs)
        form.failures.run(
            [&] { form.repeatSend.start(*options.repeatIntervalMs, options.repeatCount); });
    if (!options.sendFile.isEmpty())
        form.failures.run(
            [&] { form.sendFile.start(options.sendFile, options.sendChunk, options.sendRate); });
}
