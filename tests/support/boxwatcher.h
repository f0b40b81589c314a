// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTest>

// Closes every modal message box that opens while it lives, and records what
// each one showed.
class BoxWatcher : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QString informativeText;
        QStringList buttons;
        bool okIsDefaultAndEscape;
    };

    explicit BoxWatcher(std::function<void()> whileOpen = {})
        : m_whileOpen(std::move(whileOpen))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxWatcher::poll);
        m_timer.start(5);
    }

    QList<Seen> seen;

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->property("boxWatcherSeen").toBool())
            return;
        QStringList buttons;
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        auto *ok = box->buttons().value(0);
        seen.append({box->windowTitle(), box->text(), box->icon(), box->informativeText(), buttons,
                     ok && box->defaultButton() == ok && box->escapeButton() == ok});
        box->setProperty("boxWatcherSeen", true);
        if (m_whileOpen)
            m_whileOpen();
        // Esc, as a user would; the escape button closes the box.
        QTest::keyClick(box, Qt::Key_Escape);
    }

    QTimer m_timer;
    std::function<void()> m_whileOpen;
};
