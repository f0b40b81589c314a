/*
 * Checks that HexToStr turns empty input into an empty byte array.
 */
#include "udpmainu.h"

#include <QTest>

class TestHexCodec : public QObject
{
    Q_OBJECT

private slots:
    void emptyInput() { QCOMPARE(HexToStr({}), QByteArray()); }
};

QTEST_APPLESS_MAIN(TestHexCodec)
#include "tst_hexcodec.moc"
