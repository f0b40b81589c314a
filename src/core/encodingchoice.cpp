// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/encodingchoice.h"

#include "core/loglineformat.h"
#include "core/payloadencoder.h"

#include <QCoreApplication>

EncodingChoice::EncodingChoice(LogLineFormat &format, PayloadEncoder &encoder)
{
    format.setBody([this](const QByteArray &payload, PayloadForm form, MarkSpans *marks) {
        return logText(payload, form, m_encoding, LineBreaks::Break, marks);
    });
    encoder.setRule([this](const QString &text, PayloadForm form) {
        return sendPayload(text, form, m_encoding);
    });
    encoder.setEncoding([this] { return m_encoding; });
}

const QStringList &EncodingChoice::offered()
{
    static const QStringList names = {
        QStringLiteral("UTF-8"),      QStringLiteral("GB18030"),   QStringLiteral("GBK"),
        QStringLiteral("Big5"),       QStringLiteral("Shift_JIS"), QStringLiteral("windows-31j"),
        QStringLiteral("ISO-8859-1"), QStringLiteral("UTF-16LE"),  QStringLiteral("UTF-16BE"),
    };
    return names;
}

QString EncodingChoice::progressNote() const
{
    if (m_encoding.isUtf8())
        return {};
    return QCoreApplication::translate("EncodingChoice", "文本编码 %1").arg(m_encoding.name());
}

QList<MenuEntry> EncodingChoice::menuEntries(MenuHost host)
{
    if (host != MenuHost::ReceiveLog && host != MenuHost::SendBox)
        return {};
    QList<MenuEntry> choices;
    QStringList names = offered();
    // One given on the command line is offered too.
    if (!names.contains(m_encoding.name()))
        names.append(m_encoding.name());
    for (const QString &name : std::as_const(names)) {
        choices.append(MenuEntry::toggle(name, name == m_encoding.name(), [this, name](bool on) {
            if (on)
                m_encoding = TextEncoding::named(name).value();
        }));
    }
    return {MenuEntry::choicesOf(tr("文本编码"), choices)};
}
