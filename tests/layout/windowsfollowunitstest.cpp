// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "fakeservices.h"
#include "main_window/frmchimlark32.h"
#include "copy_directory_dialog/frmcopydirectory.h"
#include "commands/frmfilerename.h"
#include "testdir.h"
#include "testmain.h"
#include "widgets/textbox.h"
#include "widgets/twips.h"

#include <QGuiApplication>
#include <QScreen>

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

namespace {

void verifyCentred(const QWidget& window)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = window.frameGeometry();
    QVERIFY(std::abs(frame.x() - (screen.width() - frame.width()) / 2) <= 1);
    QVERIFY(std::abs(frame.y() - (screen.height() - frame.height()) / 2) <= 1);
}

} // namespace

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
    QCOMPARE(window.frameGeometry().width(), twips::toPixels(34 * 240));
    verifyCentred(window);
}

void WindowsFollowUnitsTest::dialogsAreLaidOutAndCentred_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<double>("widthInUnits");
    QTest::newRow("rename") << QStringLiteral("rename") << 28.0;
    QTest::newRow("copy destination") << QStringLiteral("copy") << 28.5;
}

void WindowsFollowUnitsTest::dialogsAreLaidOutAndCentred()
{
    QFETCH(QString, dialog);
    QFETCH(double, widthInUnits);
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
    QCOMPARE(window->frameGeometry().width(), twips::toPixels(widthInUnits * 300));
    verifyCentred(*window);
}

CHIMLARK_TEST_MAIN(WindowsFollowUnitsTest)
#include "windowsfollowunitstest.moc"
