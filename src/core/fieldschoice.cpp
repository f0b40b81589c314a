// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/fieldschoice.h"

#include "core/payloadencoder.h"

FieldsChoice::FieldsChoice(PayloadEncoder &encoder)
    : m_encoder(encoder)
{
    encoder.setRule([this](const QString &text, PayloadForm form) {
        return expandSendText(text, form, m_encoder.encoding(), m_on ? &m_fields : nullptr);
    });
    encoder.setFieldsRule(
        [this] { return m_on; },
        [this](const QString &text, PayloadForm form) { return preview(text, form); });
}

void FieldsChoice::setOn(bool on)
{
    m_on = on;
    m_encoder.fieldsToggled();
}

QByteArray FieldsChoice::preview(const QString &text, PayloadForm form) const
{
    SendFields fields = m_fields;
    return expandSendText(text, form, m_encoder.encoding(), m_on ? &fields : nullptr);
}

QList<MenuEntry> FieldsChoice::menuEntries(MenuHost host)
{
    if (host != MenuHost::SendBox)
        return {};
    return {MenuEntry::toggle(tr("字段"), m_on, [this](bool on) { setOn(on); })};
}
