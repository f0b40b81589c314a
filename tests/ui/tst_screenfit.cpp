// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The window on the screen at any scale: on a virtual X display of
// 1280 x 1024 at the scale QT_SCALE_FACTOR sets, it opens within the screen,
// moved in, and sized down only where it cannot fit; a screenshot of each
// scale is left in the test's folder.
#include "windowtestmain.h"
#include "formfixture.h"

#include "ui/screenfit.h"

#include <QPixmap>
#include <QScreen>

namespace {

// Where control lies on the screen.
QRect onScreen(const QWidget *control)
{
    return {control->mapToGlobal(QPoint()), control->size()};
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void frameMovesInAndShrinksOnlyWhereItMust_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("fitted");
        const QRect available(0, 0, 640, 512);
        // clang-format off
        QTest::newRow("fits") << QRect(194, 113, 200, 100) << QRect(194, 113, 200, 100);
        QTest::newRow("past the right edge") << QRect(500, 113, 200, 100) << QRect(440, 113, 200, 100);
        QTest::newRow("past the bottom") << QRect(194, 450, 200, 100) << QRect(194, 412, 200, 100);
        QTest::newRow("above and left") << QRect(-20, -5, 200, 100) << QRect(0, 0, 200, 100);
        QTest::newRow("too wide") << QRect(194, 113, 688, 504) << QRect(0, 8, 640, 504);
        QTest::newRow("too large") << QRect(194, 113, 1376, 1008) << available;
        // clang-format on
        QTest::newRow("offset screen") << QRect(0, 0, 100, 100) << QRect(1280, 24, 100, 100);
    }

    void frameMovesInAndShrinksOnlyWhereItMust()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, fitted);
        const QRect available = QString::fromLatin1(QTest::currentDataTag()) == u"offset screen"
            ? QRect(1280, 24, 1024, 744)
            : QRect(0, 0, 640, 512);
        QCOMPARE(fittedFrame(frame, available), fitted);
    }

    void windowOpensOnTheScreen()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display");
        TestWindow form;
        // The strip makes the window its tallest.
        form.features().statistics.setShown(true);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect available = form.screen()->availableGeometry();
        const QSize designed(MainWindow::DesignedWidth, 446 + StatisticsStrip::Height);
        QTRY_VERIFY2(available.contains(form.frameGeometry()),
                     qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                    .arg(form.frameGeometry().x())
                                    .arg(form.frameGeometry().y())
                                    .arg(form.frameGeometry().width())
                                    .arg(form.frameGeometry().height())
                                    .arg(available.width())
                                    .arg(available.height())));
        QTRY_COMPARE(form.size(), designed.boundedTo(available.size()));
        if (available.contains(QRect(QPoint(194, 113), designed)))
            QCOMPARE(form.pos(), QPoint(194, 113));

        for (const QWidget *control : std::initializer_list<const QWidget *>{
                 form.sendButton, form.startButton, form.stopButton, form.quitButton,
                 form.statisticsStrip, form.statisticsStrip->resetButton()}) {
            QVERIFY2(available.contains(onScreen(control)), qPrintable(control->objectName()));
            QVERIFY2(onScreen(&form).contains(onScreen(control)),
                     qPrintable(control->objectName()));
        }
        // Whatever had to move for a narrower window, nothing covers another
        // or passes its strip's edge.
        for (const QWidget *strip : std::initializer_list<const QWidget *>{
                 form.settingsGroup, form.receivePanel, form.sendPanel, form.bottomPanel}) {
            const QList<QWidget *> controls =
                strip->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            for (qsizetype i = 0; i < controls.size(); ++i) {
                QVERIFY2(strip->rect().contains(controls[i]->geometry()),
                         qPrintable(controls[i]->objectName()));
                for (qsizetype j = i + 1; j < controls.size(); ++j)
                    QVERIFY2(
                        !controls[i]->geometry().intersects(controls[j]->geometry()),
                        qPrintable(controls[i]->objectName() + u' ' + controls[j]->objectName()));
            }
        }

        const QPixmap shot = form.screen()->grabWindow(0);
        QVERIFY(!shot.isNull());
        const QString name =
            QStringLiteral("screenfit-scale-%1.png").arg(qEnvironmentVariable("QT_SCALE_FACTOR"));
        QVERIFY(shot.save(name));
    }
};

TAMSEL_WINDOW_TEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
