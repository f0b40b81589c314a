// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/senddata.h"

#include "app/standarddescriptors.h"
#include "core/hexcodec.h"
#include "core/payloadtext.h"
#include "core/quotedtext.h"
#include "core/readtoend.h"
#include "core/sendfields.h"
#include "core/unencodabletext.h"

#include <cstring>

#include <unistd.h>

// Turns the data options into one payload or a line that tells the problem. sendData() takes the
// option's text if there is one, else reads a file or standard input up to the limit from
// mostSendDataRead(). sendDataOf() compares the size with that same limit, so reading and checking
// must agree on it, and decodes hex text through hexBytes().
std::optional<QByteArray> hexBytes(const QByteArray &text)
{
    return wholeHexPairs(QString::fromLatin1(text), HexSeparators::AsciiWhiteSpace);
}

// The one byte more tells input that just fits from input that is too long: raw input is read up
// to 65508 bytes, hex text up to 196522.
qint64 mostSendDataRead(bool hex)
{
    // Hex text takes three characters a byte at most, with its separators.
    return (hex ? 3 * LargestPayload : LargestPayload) + 1;
}

SendData sendDataOf(const QByteArray &bytes, bool hex, const QString &name)
{
    const QString prefix = QStringLiteral("tamseludp: ") + name + QStringLiteral(": ");
    if (bytes.size() >= mostSendDataRead(hex))
        return {{},
                prefix + QStringLiteral("more than one datagram (%1 bytes)").arg(LargestPayload)};
    if (!hex)
        return {bytes, {}};
    const std::optional<QByteArray> decoded = hexBytes(bytes);
    if (!decoded)
        return {{}, prefix + QStringLiteral("not hex pairs")};
    // Hex text under the read limit can still be too long: without separators, 131016 characters
    // decode to 65508 bytes.
    if (decoded->size() > LargestPayload)
        return {{},
                prefix + QStringLiteral("more than one datagram (%1 bytes)").arg(LargestPayload)};
    return {*decoded, {}};
}

SendData sendData(const StartOptions &options, int stopFd)
{
    const PayloadForm form = options.hexSend ? PayloadForm::Hex : PayloadForm::Text;
    if (options.sendText) {
        // This look-up stands outside the try below, so its failure would not become a problem
        // line: the name must be valid by now.
        const TextEncoding encoding = options.encoding.isEmpty()
            ? TextEncoding()
            : TextEncoding::named(options.encoding).value();
        QByteArray payload;
        // With fields, the first send's bytes; each send fills them again.
        SendFields fields;
        try {
            payload = expandSendText(*options.sendText, form, encoding,
                                     options.fields ? &fields : nullptr);
        } catch (const std::invalid_argument &refused) {
            return {{}, QStringLiteral("tamseludp: --data: ") + QString::fromUtf8(refused.what())};
        } catch (const UnencodableText &refused) {
            return {{}, QStringLiteral("tamseludp: --data: ") + QString::fromUtf8(refused.what())};
        }
        if (payload.size() > LargestPayload)
            return {{},
                    QStringLiteral("tamseludp: --data: more than one datagram (%1 bytes)")
                        .arg(LargestPayload)};
        return {payload, {}};
    }
    const bool fromInput = options.dataFile == QStringLiteral("-");
    // Asked before reading, because a closed standard input has been reopened on /dev/null and
    // would pass for an empty input.
    if (fromInput && standardInputWasClosed())
        return {{}, {}, false, true};
    const QString name = fromInput ? QStringLiteral("--data -") : QStringLiteral("--data-file");
    const qint64 most = mostSendDataRead(options.hexSend);
    const ReadToEnd read = fromInput ? readToEnd(STDIN_FILENO, most, stopFd)
                                     : readFileToEnd(options.dataFile, most, stopFd);
    // Bytes read before the stop are dropped, so a payload cut short is not sent.
    if (read.stopped)
        return {{}, {}, true};
    if (read.error != 0) {
        const QString cause = QString::fromLocal8Bit(std::strerror(read.error));
        return {{},
                QStringLiteral("tamseludp: ") + name + QStringLiteral(": ")
                    + (fromInput ? cause
                                 : QStringLiteral("cannot read ") + quotedText(options.dataFile)
                               + QStringLiteral(": ") + cause)};
    }
    return sendDataOf(read.bytes, options.hexSend, name);
}
