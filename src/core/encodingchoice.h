// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"
#include "core/textencoding.h"

#include <QCoreApplication>
#include <QStringList>

class LogLineFormat;
class PayloadEncoder;

// 文本编码: the encoding of the send box's text and of the log's text. Text
// sends (and replies' texts) are written in it, refusing characters it cannot
// carry; received payloads are read in it, each invalid byte as a mark. UTF-8
// until another is chosen; the hex forms are the same in every encoding.
class EncodingChoice : public Feature
{
    Q_DECLARE_TR_FUNCTIONS(EncodingChoice)

public:
    EncodingChoice(LogLineFormat &format, PayloadEncoder &encoder);

    // The encodings its menu offers, in order.
    static const QStringList &offered();

    const TextEncoding &encoding() const { return m_encoding; }
    void setEncoding(const TextEncoding &encoding) { m_encoding = encoding; }

    QList<MenuEntry> menuEntries(MenuHost host) override;
    // "文本编码 name" while the encoding is not UTF-8.
    QString progressNote() const override;

private:
    TextEncoding m_encoding;
};
