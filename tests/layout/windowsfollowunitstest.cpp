// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "app/appstate.h"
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
    AppState state;
    ApplicationInfo application{dir.createDirectory(QStringLiteral("app")), QString()};
    frmChimlark32 window(state, fakes.services(), application);
    window.Load();
    // The glyph measured in the installed Gothic face at 96 DPI.
    QCOMPARE(state.FontWidth, qint16(240));
    QCOMPARE(state.FontHeight, qint16(255));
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
    AppState state;
    state.FontWidth = 300;
    state.FontHeight = 315;
    state.RenameDirectory = dir.path() + QLatin1Char('/');
    state.RenameFileName = QStringLiteral("a.wav");
    TextBox mainCopyDirectory;
    std::unique_ptr<QDialog> window;
    if (dialog == QStringLiteral("rename"))
        window = std::make_unique<frmFileRename>(state, fakes.services());
    else
        window = std::make_unique<frmCopyDirectory>(mainCopyDirectory, state, fakes.services());
    QCOMPARE(window->frameGeometry().width(), twips::toPixels(widthInUnits * 300));
    verifyCentred(*window);
}

CHIMLARK_TEST_MAIN(WindowsFollowUnitsTest)
#include "windowsfollowunitstest.moc"
