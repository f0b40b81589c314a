// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QObject>

class BoundEndpoint;
class QLineEdit;

// The tip of the local port box: where the endpoint really listens when that
// is not what the box says (see BoundEndpoint::portTip), asked afresh each
// time the tip is about to show.
class PortTip : public QObject
{
    Q_OBJECT

public:
    PortTip(QLineEdit *portBox, const BoundEndpoint &bound);

    // The box's tip as it stands now; also set as the box's tip.
    QString refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_box;
    const BoundEndpoint &m_bound;
};
