// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commands/frmfilerename.h"
#include "copy_directory_dialog/frmcopydirectory.h"
#include "fakeservices.h"
#include "main_window/frmchimlark32.h"
#include "testdir.h"
#include "testmain.h"
#include "testscreen.h"
#include "widgets/textbox.h"
#include "widgets/twips.h"

using namespace chimlark;
using namespace chimlark::test;

//! The three windows apply their layouts when they load: a window that kept its design-time
//! geometry would have another width.
class WindowsFollowUnitsTest : public QObject
{
    Q_OBJECT

private slots:
    void mainWindowIs34UnitsWide();
    void dialogsAreLaidOutAndCentred_data();
    void dialogsAreLaidOutAndCentred();
};

void WindowsFollowUnitsTest::mainWindowIs34UnitsWide()
{
    TestDir dir;
    FakeServiceSet fakes(dir.filePath(QStringLiteral("config")));
    ApplicationInfo application{dir.createDirectory(QStringLiteral("app")), QString()};
    frmChimlark32 window(fakes.services(), application);
    window.Load();
    // The glyph measured in the installed Gothic face at 96 DPI.
    QCOMPARE(window.fontUnits().width, qint16(240));
    QCOMPARE(window.fontUnits().height, qint16(255));
    // 34 units of 240 twips are 544 px, and the credits label's own height makes it 417 px high:
    // (800 - 544) / 2 = 128, (800 - 417) / 2 = 191.5 on the test screen.
    verifyTestScreen();
    QCOMPARE(window.frameGeometry(), QRect(128, 192, 544, 417));
}

void WindowsFollowUnitsTest::dialogsAreLaidOutAndCentred_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QRect>("expected");
    // Units of 300 x 315 twips, 20 x 21 px; the test screen's middle.
    // Rename: 28 W = 560 px wide; the buttons' bottom 2895 + 630 twips and 2 H make 4155 twips,
    // 277 px high; (800 - 560) / 2 = 120, (800 - 277) / 2 = 261.5.
    QTest::newRow("rename") << QStringLiteral("rename") << QRect(120, 262, 560, 277);
    // Copy: 28.5 W = 570 px wide; under the toolkit's drive list, 22 px high at 11 px, the text
    // box ends at 272 px (4080 twips), and 1.5 H more make 4552.5 twips, 304 px high;
    // (800 - 570) / 2 = 115, (800 - 304) / 2 = 248.
    QTest::newRow("copy destination") << QStringLiteral("copy") << QRect(115, 248, 570, 304);
}

void WindowsFollowUnitsTest::dialogsAreLaidOutAndCentred()
{
    QFETCH(QString, dialog);
    QFETCH(QRect, expected);
    TestDir dir;
    FakeServiceSet fakes(dir.filePath(QStringLiteral("config")));
    const FontUnits units{.width = 300, .height = 315};
    TextBox mainCopyDirectory;
    std::unique_ptr<QDialog> window;
    if (dialog == QStringLiteral("rename"))
        window = std::make_unique<frmFileRename>(dir.path() + QLatin1Char('/'), QStringLiteral("a.wav"),
                                                 units, fakes.services());
    else
        window = std::make_unique<frmCopyDirectory>(mainCopyDirectory, units, fakes.services());
    verifyTestScreen();
    QCOMPARE(window->frameGeometry(), expected);
}

CHIMLARK_TEST_MAIN(WindowsFollowUnitsTest)
#include "windowsfollowunitstest.moc"
