#include "integertext.h"

#include <QTest>

class TestIntegerText : public QObject
{
    Q_OBJECT

private slots:
    void readsDecimal() { QCOMPARE(net::integerFromText(" 8000"), std::optional<std::int32_t>(8000)); }
};

QTEST_APPLESS_MAIN(TestIntegerText)
#include "tst_integertext.moc"
