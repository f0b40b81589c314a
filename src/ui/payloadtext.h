#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>

// How a payload is typed in the send box or shown in the log.
enum class PayloadForm { Text, Hex };

// The payload of a send: the send box's text in the system's 8-bit encoding
// with its lines joined by CR LF, or in hex form the bytes of its hex pairs.
QByteArray sendPayload(const QString &sendBoxText, PayloadForm form);

// How a received payload shows in the log: its hex text, or its bytes decoded
// as text. Line-break bytes break the line; every other control byte shows as
// its Unicode control picture (NUL as U+2400), so nothing hides the rest.
QString logText(const QByteArray &payload, PayloadForm form);

// "address:port", the text of a peer entry.
QString peerEntry(const std::string &ip, std::uint16_t port);

// The two halves of a peer entry around its first ':' (the whole entry is
// the port when there is none).
struct Destination
{
    QString host;
    QString port;
};
Destination splitPeerEntry(const QString &entry);
