// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/senddata.h"

#include "core/hexcodec.h"
#include "core/payloadtext.h"
#include "core/unencodabletext.h"

#include <QFile>

#include <cstdio>

std::optional<QByteArray> hexBytes(const QByteArray &text)
{
    return wholeHexPairs(QString::fromLatin1(text), HexSeparators::AsciiWhiteSpace);
}

SendData readSendData(QIODevice &source, bool hex, const QString &name)
{
    // Hex text takes three characters a byte at most, with its separators.
    const qint64 mostRead = (hex ? 3 * LargestPayload : LargestPayload) + 1;
    QByteArray bytes;
    while (bytes.size() < mostRead) {
        const QByteArray more = source.read(mostRead - bytes.size());
        if (more.isEmpty())
            break;
        bytes += more;
    }
    const QString prefix = QStringLiteral("tamseludp: %1: ").arg(name);
    if (bytes.size() >= mostRead)
        return {{},
                prefix + QStringLiteral("more than one datagram (%1 bytes)").arg(LargestPayload)};
    if (!hex)
        return {bytes, {}};
    const std::optional<QByteArray> decoded = hexBytes(bytes);
    if (!decoded)
        return {{}, prefix + QStringLiteral("not hex pairs")};
    if (decoded->size() > LargestPayload)
        return {{},
                prefix + QStringLiteral("more than one datagram (%1 bytes)").arg(LargestPayload)};
    return {*decoded, {}};
}

SendData sendData(const StartOptions &options)
{
    const PayloadForm form = options.hexSend ? PayloadForm::Hex : PayloadForm::Text;
    if (options.sendText) {
        const TextEncoding encoding = options.encoding.isEmpty()
            ? TextEncoding()
            : TextEncoding::named(options.encoding).value();
        QByteArray payload;
        try {
            payload = sendPayload(*options.sendText, form, encoding);
        } catch (const UnencodableText &refused) {
            return {{}, QStringLiteral("tamseludp: --data: ") + QString::fromUtf8(refused.what())};
        }
        if (payload.size() > LargestPayload)
            return {{},
                    QStringLiteral("tamseludp: --data: more than one datagram (%1 bytes)")
                        .arg(LargestPayload)};
        return {payload, {}};
    }
    QFile file;
    const bool fromInput = options.dataFile == QStringLiteral("-");
    const QString name = fromInput ? QStringLiteral("--data -") : QStringLiteral("--data-file");
    const bool opened = fromInput
        ? file.open(stdin, QIODevice::ReadOnly)
        : (file.setFileName(options.dataFile), file.open(QIODevice::ReadOnly));
    if (!opened)
        return {{},
                QStringLiteral("tamseludp: %1: cannot read \"%2\": %3")
                    .arg(name, options.dataFile, file.errorString())};
    SendData data = readSendData(file, options.hexSend, name);
    if (data.problem.isEmpty() && file.error() != QFileDevice::NoError)
        data.problem = QStringLiteral("tamseludp: %1: %2").arg(name, file.errorString());
    return data;
}
