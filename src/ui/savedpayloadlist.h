// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QListWidget>

class QCheckBox;
class QPlainTextEdit;
class SavedSends;

// The names of the saved payloads (常用数据), then of the sequences (marked
// ▶), beside the send box: hidden until 常用数据 shows it. A double-click
// sends a payload or plays a sequence; while it shows, Ctrl+1 to Ctrl+9
// send the first nine payloads. 存为常用数据… keeps what sendBox holds, as
// hex pairs while hexSend is ticked.
class SavedPayloadList : public QListWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 96;
    static constexpr int MostShortcuts = 9;

    SavedPayloadList(SavedSends &saved, QPlainTextEdit *sendBox, QCheckBox *hexSend,
                     QWidget *parent);

    void changeEvent(QEvent *event) override;

private:
    void fill();
    void sendItem(const QListWidgetItem *item);
    void retranslate();

    SavedSends &m_saved;
};
