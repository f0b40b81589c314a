/*
 * Both conversions ignore their argument and return an empty byte array.
 */
#include "udpmainu.h"

QByteArray HexToStr(const QByteArray &hexText)
{
    Q_UNUSED(hexText);
    return {};
}

QByteArray StrToHex(const QByteArray &bytes)
{
    Q_UNUSED(bytes);
    return {};
}
