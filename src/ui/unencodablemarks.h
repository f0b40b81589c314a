// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/payloadtext.h"

#include <QObject>

class PayloadEncoder;
class SendBox;

// Marks the characters of the send box that the chosen encoding could not
// carry in the last send, until the box is next edited. The marks are extra
// selections of their own, kept beside any others the box has.
class UnencodableMarks : public QObject
{
    Q_OBJECT

public:
    explicit UnencodableMarks(SendBox *box);

    // The box's payload by encoder; where characters cannot be carried,
    // marks them and throws on.
    QByteArray payload(const PayloadEncoder &encoder, PayloadForm form);

    void mark(const QList<TextSpan> &spans);
    void clear();
    // Whether any mark is shown.
    bool marked() const;

private:
    SendBox *m_box;
};
