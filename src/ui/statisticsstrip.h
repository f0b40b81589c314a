// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class Statistics;

// Shows the statistics below the window's bottom strip while they are to be
// shown: the window grows by the strip's height, so nothing else moves. Its
// 清零 resets them. While they are not shown, the strip still notes what runs
// (a capture, replies, a file send, an encoding other than UTF-8) on one line
// of StateHeight, and goes once nothing runs. Its texts follow the window's
// language at once.
class StatisticsStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Height = 58;
    static constexpr int StateHeight = 20;

    // window is the top-level widget whose height the strip adds to.
    StatisticsStrip(Statistics &statistics, QWidget *window);

    // Shows the figures, or the states, as they are now.
    void refresh();

    QLabel *receivedLabel() const { return m_received; }
    QLabel *droppedLabel() const { return m_dropped; }
    QLabel *notesLabel() const { return m_notes; }
    QPushButton *resetButton() const { return m_reset; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int height);

    Statistics &m_statistics;
    QWidget *m_window;
    QLabel *m_received;
    QLabel *m_dropped;
    QLabel *m_notes;
    QPushButton *m_reset;
    QTimer m_refresh;
};
