// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/windowstart.h"

#include "core/startfeatures.h"
#include "ui/mainwindow.h"
#include "ui/sendbox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

// Copies start options into the window's boxes, leaving a box alone when its option is not given,
// then starts things in a fixed order. startFeatures comes first and takes over captureFile by
// move; listening follows, with its port box filled before start() is called; startSends runs
// last, after all boxes are set.
void applyStartOptions(const StartOptions &options, MainWindow &window,
                       std::unique_ptr<net::CaptureFile> captureFile)
{
    if (options.destination) {
        window.m_peerAddressEdit->setText(options.destination->host);
        window.m_peerPortEdit->setText(QString::number(options.destination->port));
    }
    if (options.sendText)
        window.m_sendBox->setPlainText(*options.sendText);
    if (options.hexSend)
        window.m_hexSendBox->setChecked(true);
    if (options.hexDisplay)
        window.m_hexDisplayBox->setChecked(true);
    // 绑定本地IP binds what 本地IP holds.
    if (!options.bindAddress.isEmpty())
        window.m_localAddressEdit->setText(options.bindAddress);
    startFeatures(options, window.m_features, std::move(captureFile));
    // Tests presence, not value: port 0 listens too.
    if (options.listenPort) {
        window.m_localPortEdit->setText(QString::number(*options.listenPort));
        window.start();
    }
    startSends(options, window.m_features);
}
