// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/payloadtext.h"

#include <QList>

#include <functional>

// How the send box's text becomes a payload. sendPayload unless a feature
// (another text encoding, say) sets its own rule.
class PayloadEncoder
{
public:
    using Rule = std::function<QByteArray(const QString &text, PayloadForm form)>;

    QByteArray encode(const QString &text, PayloadForm form) const { return m_rule(text, form); }
    void setRule(Rule rule) { m_rule = std::move(rule); }
    // The text encoding the rule writes in, for texts a template quotes.
    TextEncoding encoding() const { return m_encoding(); }
    void setEncoding(std::function<TextEncoding()> encoding) { m_encoding = std::move(encoding); }
    // Whether the rule reads fields in the text (字段), and the bytes it would
    // give now without counting a send.
    bool readsFields() const { return m_readsFields(); }
    QByteArray preview(const QString &text, PayloadForm form) const
    {
        return m_preview ? m_preview(text, form) : encode(text, form);
    }
    void setFieldsRule(std::function<bool()> readsFields, Rule preview)
    {
        m_readsFields = std::move(readsFields);
        m_preview = std::move(preview);
    }
    // Runs whenever 字段 is ticked or cleared.
    void whenFieldsToggle(std::function<void()> toggled) const
    {
        m_fieldsToggled.append(std::move(toggled));
    }
    void fieldsToggled() const
    {
        for (const std::function<void()> &toggled : m_fieldsToggled)
            toggled();
    }

private:
    Rule m_rule = [](const QString &text, PayloadForm form) { return sendPayload(text, form); };
    std::function<TextEncoding()> m_encoding = [] { return TextEncoding(); };
    std::function<bool()> m_readsFields = [] { return false; };
    Rule m_preview;                                       // none: encode's
    mutable QList<std::function<void()>> m_fieldsToggled; // watching, not the rule
};
