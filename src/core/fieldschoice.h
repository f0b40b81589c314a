// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"
#include "core/payloadtext.h"
#include "core/sendfields.h"

#include <QCoreApplication>

class PayloadEncoder;

// 字段: while on, the send box's text carries fields (see expandSendText),
// filled again for each send and each repeat beat, {seq} counting the sends
// of the run. Off at start, when the text is sent as it is. It sets the
// payload encoder's rule, so every send of the box's text goes through it.
class FieldsChoice : public Feature
{
    Q_DECLARE_TR_FUNCTIONS(FieldsChoice)

public:
    explicit FieldsChoice(PayloadEncoder &encoder);

    bool on() const { return m_on; }
    void setOn(bool on);
    // The bytes a send of text would carry now, without counting {seq} on;
    // throws as a send would.
    QByteArray preview(const QString &text, PayloadForm form) const;

    QList<MenuEntry> menuEntries(MenuHost host) override;

private:
    PayloadEncoder &m_encoder;
    bool m_on = false;
    SendFields m_fields;
};
