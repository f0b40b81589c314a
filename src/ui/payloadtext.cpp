#include "ui/payloadtext.h"

#include "ui/hexcodec.h"

QByteArray sendPayload(const QString &sendBoxText, PayloadForm form)
{
    QString text = sendBoxText;
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray bytes = text.toLocal8Bit();
    return form == PayloadForm::Hex ? HexToStr(bytes) : bytes;
}

namespace {

constexpr char16_t ControlPictures = 0x2400;
constexpr char16_t DeletePicture = 0x2421;

QString textOf(const QByteArray &payload)
{
    QString text = QString::fromLocal8Bit(payload);
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r') {
            // CR LF, or a lone CR, ends a line.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            shown += u'\n';
        } else if (c == u'\n' || c == u'\t') {
            shown += QChar(c);
        } else if (c < 0x20) {
            shown += QChar(char16_t(ControlPictures + c));
        } else if (c == 0x7f) {
            shown += QChar(DeletePicture);
        } else {
            shown += QChar(c);
        }
    }
    return shown;
}

} // namespace

QString logText(const QByteArray &payload, PayloadForm form)
{
    return form == PayloadForm::Hex ? QString::fromLatin1(StrToHex(payload)) : textOf(payload);
}

QString peerEntry(const std::string &ip, std::uint16_t port)
{
    return QString::fromStdString(ip) + QLatin1Char(':') + QString::number(port);
}

Destination splitPeerEntry(const QString &entry)
{
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {QString(), entry};
    return {entry.left(colon), entry.mid(colon + 1)};
}
