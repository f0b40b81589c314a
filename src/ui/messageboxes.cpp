// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/messageboxes.h"

#include "ui/applicationtitle.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <exception>

namespace {

// Builds each message box in one place, so that failure and error boxes differ only in icon and
// texts. FailureBox turns a cause and an optional step into a failure box's informative text,
// while runReportingErrors passes whatever an action throws to the error box. Each call blocks in
// exec() until the user closes the box.
void runBox(QMessageBox::Icon icon, const QString &text, const QString &informativeText = {})
{
    QMessageBox box(icon, applicationTitle(), text);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(informativeText);
    // QMessageBox::setTextFormat() reaches only the main label. The informative label exists only
    // after non-empty informative text is set, so it is looked up here; left as it is, a cause
    // containing tags could be drawn as rich text.
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            label->setMaximumWidth(screen->availableGeometry().width() / 2);
    }
    box.exec();
}

} // namespace

void showFailureBox(const QString &text, const QString &informativeText)
{
    runBox(QMessageBox::NoIcon, text, informativeText);
}

void showErrorBox(const QString &text)
{
    runBox(QMessageBox::Critical, text);
}

void runReportingErrors(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &error) {
        showErrorBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showErrorBox(QStringLiteral("Unknown error"));
    }
}

void FailureBox::report(const QString &cause)
{
    reportExplained(cause, {});
}

void FailureBox::reportExplained(const QString &cause, const QString &step)
{
    QString explanation = causeOnOneLine(cause);
    if (!step.isEmpty())
        explanation += u'\n' + step;
    showFailureBox(operationFailed(), explanation);
}
