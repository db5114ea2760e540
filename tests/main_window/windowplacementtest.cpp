// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "mainwindowfixture.h"

#include "main_window/windowplacement.h"
#include "testmain.h"
#include "widgets/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace chimlark;
using namespace chimlark::test;

using Areas = QList<QRect>;
using Place = std::optional<QPoint>;
Q_DECLARE_METATYPE(Place)

//! A saved position against the screens there are: kept, brought onto a screen, or centred.
class WindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void savedFrameAgainstScreens_data();
    void savedFrameAgainstScreens();
    void positionSavedOnALargerScreenIsBroughtOnto();
};

void WindowPlacementTest::savedFrameAgainstScreens_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<Areas>("areas");
    QTest::addColumn<Place>("expected");

    // The main window's frame at 96 DPI is about 546 x 420 pixels.
    const QSize window(546, 420);
    const QRect big(0, 0, 1920, 1080);
    const QRect small(0, 0, 800, 600);
    QTest::newRow("wholly on the big screen")
        << QRect(QPoint(688, 332), window) << Areas{big} << Place(QPoint(688, 332));
    // Right edge 688 + 546 = 1234 > 800: left to 800 - 546; bottom 752 > 600: up to 600 - 420.
    QTest::newRow("saved on 1920x1080, started on 800x600")
        << QRect(QPoint(688, 332), window) << Areas{small} << Place(QPoint(254, 180));
    QTest::newRow("touching the right and bottom edges")
        << QRect(QPoint(254, 180), window) << Areas{small} << Place(QPoint(254, 180));
    QTest::newRow("one pixel past the right edge")
        << QRect(QPoint(255, 180), window) << Areas{small} << Place(QPoint(254, 180));
    QTest::newRow("above and left of the screen")
        << QRect(QPoint(-100, -50), window) << Areas{small} << Place(QPoint(0, 0));
    QTest::newRow("only the bottom left corner on it")
        << QRect(QPoint(-500, -400), window) << Areas{small} << Place(QPoint(0, 0));
    QTest::newRow("beside the screen, touching none")
        << QRect(QPoint(800, 100), window) << Areas{small} << Place();
    QTest::newRow("far below") << QRect(QPoint(100, 5000), window) << Areas{small} << Place();
    QTest::newRow("no screen") << QRect(QPoint(10, 10), window) << Areas{} << Place();
    // Wider and taller than the screen: the title bar and the left edge stay on it.
    QTest::newRow("larger than the screen")
        << QRect(QPoint(100, 100), window) << Areas{QRect(0, 0, 500, 400)} << Place(QPoint(0, 0));
    // A panel along the top: the available area starts at 32.
    QTest::newRow("under a top panel")
        << QRect(QPoint(100, 10), window) << Areas{QRect(0, 32, 800, 568)} << Place(QPoint(100, 32));
    QTest::newRow("above the bottom edge, panel at the top")
        << QRect(QPoint(100, 300), window) << Areas{QRect(0, 32, 800, 568)} << Place(QPoint(100, 180));

    // A big screen with a smaller one to its right, top edges aligned.
    const Areas two{big, QRect(1920, 0, 1280, 1024)};
    QTest::newRow("wholly on the second screen")
        << QRect(QPoint(2000, 100), window) << two << Place(QPoint(2000, 100));
    // Mostly on the second: 120 px to the right beats 426 px to the left.
    QTest::newRow("across the seam, mostly on the second")
        << QRect(QPoint(1800, 100), window) << two << Place(QPoint(1920, 100));
    // Mostly on the first: 1334 + 546 = 1880, 40 px to the left.
    QTest::newRow("across the seam, mostly on the first")
        << QRect(QPoint(1414, 100), window) << two << Place(QPoint(1374, 100));
    // Below the second screen's bottom (1024) but within the first's height: up by 196.
    QTest::newRow("below the shorter second screen")
        << QRect(QPoint(2000, 800), window) << two << Place(QPoint(2000, 604));
    QTest::newRow("right of both") << QRect(QPoint(3200, 100), window) << two << Place();
}

void WindowPlacementTest::savedFrameAgainstScreens()
{
    QFETCH(QRect, frame);
    QFETCH(Areas, areas);
    QFETCH(Place, expected);
    QCOMPARE(placeOnScreens(frame, areas), expected);
}

void WindowPlacementTest::positionSavedOnALargerScreenIsBroughtOnto()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    MainWindowFixture f;
    // The right and bottom thirds of the screen: on it, but the window would run off it.
    const QPoint saved(screen.left() + screen.width() * 2 / 3, screen.top() + screen.height() * 2 / 3);
    f.saveSetting(QStringLiteral("FormLocationTop"), QString::number(twips::fromPixels(saved.y())));
    f.saveSetting(QStringLiteral("FormLocationLeft"), QString::number(twips::fromPixels(saved.x())));
    frmChimlark32& w = f.start();
    const QRect frame = twips::outerGeometry(w);
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                    .arg(frame.x())
                                                    .arg(frame.y())
                                                    .arg(frame.width())
                                                    .arg(frame.height())));
    QCOMPARE(frame.right(), screen.right());
    QCOMPARE(frame.bottom(), screen.bottom());
}

CHIMLARK_TEST_MAIN(WindowPlacementTest)
#include "windowplacementtest.moc"
