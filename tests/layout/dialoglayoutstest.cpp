// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "layout/dialoglayouts.h"
#include "commands/frmfilerename.h"
#include "copy_directory_dialog/frmcopydirectory.h"
#include "fakeservices.h"
#include "layout/screencentre.h"
#include "layoutfixtures.h"
#include "testdir.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/designtable.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/frame.h"
#include "widgets/textbox.h"
#include "widgets/twips.h"

#include <QScreen>
#include <QTest>

#include <optional>
#include <utility>
#include <vector>

using namespace chimlark;
using chimlark::test::ControlSet;
using chimlark::test::CopyDirectoryDialogFixture;
using chimlark::test::FileRenameDialogFixture;
using chimlark::test::reportedGeometry;

namespace {

// One control's expected rectangle. Controls inside a frame are placed relative to that frame,
// which is why txtNewFileName can have a y of 20 while its frame starts at 90.
struct Placement
{
    const char* control;
    QRect pixels;
};

// One combination of scale, font units and screen, with everything the dialog should look like
// under it. geometry_data() turns each entry of expected into a row of its own.
struct DialogCase
{
    // Goes into the row's tag, so it has to differ between the cases of one dialog.
    const char* name;
    double dpi;
    // The font units are in twips, not pixels: 240 is 16 px at 96 dpi but 20 px at 120 dpi.
    qint16 fontWidth;
    qint16 fontHeight;
    QSize screenPixels;
    std::vector<Placement> expected;
};

// Pixel rectangles worked out from the rules by hand, each rule reading back the pixel-rounded
// values the earlier ones left; the drive list is 24 px high. The window is its outer geometry,
// centred on the screen with its new size.
const std::vector<DialogCase>& renameCases()
{
    // The 144 dpi case shows the effect of rounding at each step. A width unit is 24.1 px there,
    // so 26 of them would be 626.6 and round to 627, yet the frame is 626 px wide because it
    // builds on values already rounded. A rule rewritten to compute from the units directly would
    // fail here while still passing the cases with whole-pixel units.
    static const std::vector<DialogCase> cases{
        {"96 dpi, 240 x 255",
         96,
         240,
         255,
         {1920, 1080},
         {
             {"lblOldFileName", QRect(16, 20, 384, 26)},
             {"fraOldFileName", QRect(16, 17, 416, 56)},
             {"txtNewFileName", QRect(16, 20, 320, 26)},
             {"fraNewFileName", QRect(16, 90, 416, 56)},
             {"cmdCancel", QRect(224, 155, 96, 34)},
             {"cmdRename", QRect(328, 155, 96, 34)},
             {"window", QRect(736, 429, 448, 223)},
         }},
        {"120 dpi, 240 x 255",
         120,
         240,
         255,
         {1920, 1080},
         {
             {"lblOldFileName", QRect(20, 26, 480, 32)},
             {"fraOldFileName", QRect(20, 21, 520, 70)},
             {"txtNewFileName", QRect(20, 26, 400, 32)},
             {"fraNewFileName", QRect(20, 112, 520, 70)},
             {"cmdCancel", QRect(280, 193, 120, 43)},
             {"cmdRename", QRect(410, 193, 120, 43)},
             {"window", QRect(680, 401, 560, 279)},
         }},
        {"96 dpi, 480 x 510",
         96,
         480,
         510,
         {1367, 769},
         {
             {"lblOldFileName", QRect(32, 41, 768, 51)},
             {"fraOldFileName", QRect(32, 34, 832, 112)},
             {"txtNewFileName", QRect(32, 41, 640, 51)},
             {"fraNewFileName", QRect(32, 180, 832, 112)},
             {"cmdCancel", QRect(448, 309, 192, 68)},
             {"cmdRename", QRect(656, 309, 192, 68)},
             {"window", QRect(236, 162, 896, 445)},
         }},
        {"144 dpi, 241 x 257",
         144,
         241,
         257,
         {2561, 1441},
         {
             {"lblOldFileName", QRect(24, 31, 578, 39)},
             {"fraOldFileName", QRect(24, 26, 626, 84)},
             {"txtNewFileName", QRect(24, 31, 482, 39)},
             {"fraNewFileName", QRect(24, 136, 626, 84)},
             {"cmdCancel", QRect(337, 233, 145, 51)},
             {"cmdRename", QRect(494, 233, 145, 51)},
             {"window", QRect(944, 553, 674, 335)},
         }},
        // 20 px a width unit and 10 px a height unit: every figure is exact, and a width taken
        // for a height (or the reverse) is twice or half what it should be.
        {"96 dpi, 300 x 150",
         96,
         300,
         150,
         {1920, 1080},
         {
             {"lblOldFileName", QRect(20, 12, 480, 15)},
             {"fraOldFileName", QRect(20, 10, 520, 70)},
             {"txtNewFileName", QRect(20, 12, 400, 15)},
             {"fraNewFileName", QRect(20, 90, 520, 70)},
             {"cmdCancel", QRect(280, 165, 120, 20)},
             {"cmdRename", QRect(410, 165, 120, 20)},
             {"window", QRect(680, 438, 560, 205)},
         }},
    };
    return cases;
}

const std::vector<DialogCase>& copyDirectoryCases()
{
    // The drive list stays 24 px high in each case while everything around it scales. With the 10
    // px height unit of the last case it starts at 5 and ends at 29, and the directory list
    // follows 2 px later at 31. What lies below the list therefore depends on its real height and
    // not on the units alone.
    static const std::vector<DialogCase> cases{
        {"96 dpi, 240 x 255",
         96,
         240,
         255,
         {1920, 1080},
         {
             {"drvCopy", QRect(8, 9, 288, 24)},
             {"dirCopy", QRect(8, 36, 288, 170)},
             {"txtCopyDirectory", QRect(8, 209, 288, 17)},
             {"cmdCancel", QRect(312, 9, 128, 34)},
             {"cmdOK", QRect(312, 60, 128, 34)},
             {"window", QRect(732, 414, 456, 252)},
         }},
        {"120 dpi, 240 x 255",
         120,
         240,
         255,
         {1920, 1080},
         {
             {"drvCopy", QRect(10, 11, 360, 24)},
             {"dirCopy", QRect(10, 39, 360, 213)},
             {"txtCopyDirectory", QRect(10, 256, 360, 21)},
             {"cmdCancel", QRect(390, 11, 160, 43)},
             {"cmdOK", QRect(390, 75, 160, 43)},
             {"window", QRect(675, 386, 570, 309)},
         }},
        {"96 dpi, 480 x 510",
         96,
         480,
         510,
         {1367, 769},
         {
             {"drvCopy", QRect(16, 17, 576, 24)},
             {"dirCopy", QRect(16, 48, 576, 340)},
             {"txtCopyDirectory", QRect(16, 395, 576, 34)},
             {"cmdCancel", QRect(624, 17, 256, 68)},
             {"cmdOK", QRect(624, 119, 256, 68)},
             {"window", QRect(228, 145, 912, 480)},
         }},
        {"144 dpi, 241 x 257",
         144,
         241,
         257,
         {2561, 1441},
         {
             {"drvCopy", QRect(12, 13, 434, 24)},
             {"dirCopy", QRect(12, 42, 434, 257)},
             {"txtCopyDirectory", QRect(12, 304, 434, 26)},
             {"cmdCancel", QRect(470, 13, 193, 51)},
             {"cmdOK", QRect(470, 90, 193, 51)},
             {"window", QRect(937, 536, 687, 369)},
         }},
        {"96 dpi, 300 x 150",
         96,
         300,
         150,
         {1920, 1080},
         {
             {"drvCopy", QRect(10, 5, 360, 24)},
             {"dirCopy", QRect(10, 31, 360, 100)},
             {"txtCopyDirectory", QRect(10, 133, 360, 10)},
             {"cmdCancel", QRect(390, 5, 160, 20)},
             {"cmdOK", QRect(390, 35, 160, 20)},
             {"window", QRect(675, 461, 570, 158)},
         }},
    };
    return cases;
}

// A place in the dialog as constructed, before any layout by font units. The control may be the
// form itself, named like any other.
struct DesignPlacement
{
    const char* window;
    const char* control;
    QRect pixels; //!< for the window its client area; a height of -1 is the toolkit's
};

// The design-time places at 96 dpi (15 twips a pixel), kept when no font units were measured.
const std::vector<DesignPlacement>& designTimeCases()
{
    // Labels and text boxes inside a frame are given relative to it, as in the tables above. Only
    // drvCopy leaves its height open.
    static const std::vector<DesignPlacement> cases{
        {"rename", "frmFileRename", QRect(0, 0, 513, 246)},
        {"rename", "fraOldFileName", QRect(21, 14, 477, 78)},
        {"rename", "lblOldFileName", QRect(21, 28, 442, 36)},
        {"rename", "fraNewFileName", QRect(21, 112, 477, 57)},
        {"rename", "txtNewFileName", QRect(14, 21, 449, 22)},
        {"rename", "cmdCancel", QRect(245, 182, 99, 36)},
        {"rename", "cmdRename", QRect(364, 182, 120, 36)},
        {"copy", "frmCopyDirectory", QRect(0, 0, 414, 224)},
        {"copy", "drvCopy", QRect(7, 7, 281, -1)},
        {"copy", "dirCopy", QRect(7, 35, 281, 156)},
        {"copy", "cmdCancel", QRect(294, 7, 113, 36)},
        {"copy", "cmdOK", QRect(294, 49, 113, 36)},
        {"copy", "txtCopyDirectory", QRect(7, 196, 400, 22)},
    };
    return cases;
}

// Shortens the calls in the tests. The order is width first; both parameters have the same type,
// so the compiler would not notice a swap.
FontUnits units(qint16 width, qint16 height)
{
    return {.width = width, .height = height};
}

// The layouts take the screen size in twips. The conversion uses the scale in force at the time of
// the call, so the dpi override has to be set first: 1920 px are 28800 twips at 96 dpi but 23040
// at 120 dpi.
QSizeF toTwips(QSize pixels)
{
    return {twips::fromPixels(pixels.width()), twips::fromPixels(pixels.height())};
}

//! The bare controls of one of the two dialogs ("rename" or "copy"), laid out by its layout.
class DialogFixture
{
public:
    // Exactly one of the two fixtures is created, and any name other than "rename" gives the copy
    // dialog. The other methods rely on this: they test m_rename and otherwise dereference m_copy
    // without a check.
    explicit DialogFixture(const QString& dialog)
    {
        if (dialog == QLatin1String("rename"))
            m_rename.emplace();
        else
            m_copy.emplace();
    }

    // Both branches of the conditional need one common type. Casting the first to the base class
    // lets the second convert to it implicitly. The reference is valid only as long as this
    // fixture lives.
    ControlSet& controls() { return m_rename ? static_cast<ControlSet&>(*m_rename) : *m_copy; }

    // Lays the controls out in place; the result is read back through controls(). The dpi override
    // has to be set before the call, because the screen size is converted here.
    void layOut(FontUnits units, QSize screenPixels)
    {
        if (m_rename) {
            FileRenameDialogControls controls = m_rename->controls();
            LayoutFileRenameDialog(controls, units, toTwips(screenPixels));
        } else {
            CopyDirectoryDialogControls controls = m_copy->controls();
            LayoutCopyDirectoryDialog(controls, units, toTwips(screenPixels));
        }
    }

private:
    // Held as optionals so that only the widgets of the dialog under test are built.
    std::optional<FileRenameDialogFixture> m_rename;
    std::optional<CopyDirectoryDialogFixture> m_copy;
};

} // namespace

class DialogLayoutsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this even when a check has ended the test function early, so a failed row does
    // not leave its scale to the next one.
    void cleanup() { twips::setDpiOverride(0); }

    void geometry_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<qint16>("fontWidth");
        QTest::addColumn<qint16>("fontHeight");
        QTest::addColumn<QSize>("screenPixels");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("expected");
        // The pairs hold references to the case tables, which works because both functions return
        // function-local statics that outlive this loop.
        const std::pair<const char*, const std::vector<DialogCase>&> dialogs[] = {
            {"rename", renameCases()}, {"copy", copyDirectoryCases()}};
        for (const auto& [dialog, cases] : dialogs) {
            for (const DialogCase& dialogCase : cases) {
                for (const Placement& placement : dialogCase.expected) {
                    // One row per control, so a misplaced control is reported by name, for example
                    // "rename, 96 dpi, 240 x 255: cmdCancel", and does not hide the others. The
                    // streamed values have to match the columns in order and type, including
                    // qint16 for the font units.
                    QTest::addRow("%s, %s: %s", dialog, dialogCase.name, placement.control)
                        << QString::fromLatin1(dialog) << dialogCase.dpi << dialogCase.fontWidth
                        << dialogCase.fontHeight << dialogCase.screenPixels
                        << QString::fromLatin1(placement.control) << placement.pixels;
                }
            }
        }
    }

    void geometry()
    {
        QFETCH(QString, dialog);
        QFETCH(double, dpi);
        QFETCH(qint16, fontWidth);
        QFETCH(qint16, fontHeight);
        QFETCH(QSize, screenPixels);
        QFETCH(QString, control);
        QFETCH(QRect, expected);

        // Set before the fixture is built and laid out, because the conversions between twips and
        // pixels on the way depend on it.
        twips::setDpiOverride(dpi);
        DialogFixture fixture(dialog);
        fixture.layOut(units(fontWidth, fontHeight), screenPixels);

        // The whole dialog is laid out again for each row, although only one control is compared.
        QCOMPARE(reportedGeometry(fixture.controls().control(control)), expected);
    }

    void designTimeGeometry_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("expected");
        for (const DesignPlacement& placement : designTimeCases()) {
            // The tag needs the window's name as well, since both dialogs have a control called
            // cmdCancel.
            QTest::addRow("%s: %s", placement.window, placement.control)
                << QString::fromLatin1(placement.window) << QString::fromLatin1(placement.control)
                << placement.pixels;
        }
    }

    // The dialogs themselves, with no font units: they keep the places they were designed with.
    void designTimeGeometry()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QRect, expected);
        // The design-time pixels in the table hold at this scale only.
        twips::setDpiOverride(96);
        test::TestDir dir;
        test::FakeServiceSet fakes(dir.filePath(QStringLiteral("config")));
        TextBox mainCopyDirectory;
        // Declared after the objects the dialog is built with, so it is destroyed before them. The
        // base class pointer lets both dialogs share the checks below.
        std::unique_ptr<QDialog> dialog;
        if (window == QLatin1String("rename"))
            dialog = std::make_unique<frmFileRename>(dir.path() + QLatin1Char('/'), QStringLiteral("a.wav"),
                                                     FontUnits{}, fakes.services());
        else
            dialog = std::make_unique<frmCopyDirectory>(mainCopyDirectory, FontUnits{}, fakes.services());

        const QWidget& widget = controlNamed(*dialog, control);
        // A window's geometry() includes its position on the screen, which the table does not fix,
        // so only its client size is taken and placed at the origin. A child's geometry is already
        // relative to its parent.
        QRect actual = widget.isWindow() ? QRect(QPoint(), widget.size()) : widget.geometry();
        // A negative height marks one the toolkit chooses. Copying it into the actual rectangle
        // takes the height out of the comparison while position and width are still checked.
        if (expected.height() < 0)
            actual.setHeight(expected.height());
        QCOMPARE(actual, expected);
    }

    void centred_data()
    {
        // The start position varies so that a result depending on where the window stood would
        // show. The rows with a small screen expect negative coordinates: the window stays centred
        // and is not pushed back to the screen's edge.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QSize>("screenPixels");
        QTest::addColumn<QPoint>("startPosition");
        QTest::addColumn<QRect>("expected");
        // At 240 x 255 twips the rename dialog is 448 x 223 outside, the copy dialog 456 x 252;
        // half of what the screen leaves, rounded half away from zero, wherever the window stood.
        QTest::newRow("rename, full HD, window far right")
            << QStringLiteral("rename") << QSize(1920, 1080) << QPoint(1800, 900)
            << QRect(736, 429, 448, 223); // (1920 - 448) / 2, (1080 - 223) / 2 = 428.5
        QTest::newRow("rename, odd-sized screen, window at origin")
            << QStringLiteral("rename") << QSize(1367, 769) << QPoint(0, 0)
            << QRect(460, 273, 448, 223); // (1367 - 448) / 2 = 459.5, (769 - 223) / 2
        QTest::newRow("rename, screen smaller than the window")
            << QStringLiteral("rename") << QSize(320, 200) << QPoint(40, 40)
            << QRect(-64, -12, 448, 223); // (320 - 448) / 2, (200 - 223) / 2 = -11.5
        QTest::newRow("copy, full HD, window far right")
            << QStringLiteral("copy") << QSize(1920, 1080) << QPoint(1800, 900)
            << QRect(732, 414, 456, 252); // (1920 - 456) / 2, (1080 - 252) / 2
        QTest::newRow("copy, odd-sized screen, window at origin")
            << QStringLiteral("copy") << QSize(1367, 769) << QPoint(0, 0)
            << QRect(456, 259, 456, 252); // (1367 - 456) / 2 = 455.5, (769 - 252) / 2 = 258.5
        QTest::newRow("copy, screen smaller than the window")
            << QStringLiteral("copy") << QSize(320, 200) << QPoint(40, 40)
            << QRect(-68, -26, 456, 252); // (320 - 456) / 2, (200 - 252) / 2
    }

    void centred()
    {
        QFETCH(QString, dialog);
        QFETCH(QSize, screenPixels);
        QFETCH(QPoint, startPosition);
        QFETCH(QRect, expected);
        twips::setDpiOverride(96);
        DialogFixture fixture(dialog);
        fixture.controls().show();
        // Moved away from the centre before the layout runs, so the expected position can only
        // come from the layout itself.
        fixture.controls().window().move(startPosition);
        fixture.layOut(units(240, 255), screenPixels);

        // frameGeometry() includes the window's frame, matching the outer sizes in the table.
        QCOMPARE(fixture.controls().window().frameGeometry(), expected);
    }

    // With the height it chooses for itself, the drive list keeps it and the directory list
    // follows below it.
    void copyDirectoryDriveListKeepsItsHeight()
    {
        twips::setDpiOverride(96);
        CopyDirectoryDialogFixture fixture;
        // Replaces the fixture's height with the one the widget asks for, which depends on the
        // style and font. The test therefore reads the height back and does not assume a number.
        fixture.drvCopy->setFixedHeight(fixture.drvCopy->sizeHint().height());
        const int driveHeight = fixture.drvCopy->height();
        CopyDirectoryDialogControls controls = fixture.controls();
        // The height unit is 34 px here. The gaps above and below the list add up to 17 + 6.8 =
        // 23.8 px, which rounds to 24 whatever whole number of pixels the list itself takes.
        LayoutCopyDirectoryDialog(controls, units(480, 510), toTwips({1920, 1080}));

        QCOMPARE(fixture.drvCopy->height(), driveHeight);
        // 0.5 H (17 px) down, the drive list, and 0.2 H (6.8 px) below it.
        QCOMPARE(fixture.dirCopy->y(), 24 + driveHeight);
    }

    void screenSize_data()
    {
        // A second scale shows that the size follows the override; with 96 dpi alone a fixed 15
        // twips a pixel would pass too.
        QTest::addColumn<double>("dpi");
        QTest::newRow("96 dpi") << 96.0;
        QTest::newRow("120 dpi") << 120.0;
    }

    void screenSize()
    {
        QFETCH(double, dpi);
        twips::setDpiOverride(dpi);
        // The screen's size depends on the machine or platform plugin, so the expected value is
        // computed from it.
        const QSize pixels = QGuiApplication::primaryScreen()->geometry().size();
        // An inch has 1440 twips, so a pixel is 1440 / dpi of them: 15 at 96 dpi and 12 at 120
        // dpi. Dividing by a double keeps any fraction.
        QCOMPARE(screenSizeTwips(), QSizeF(pixels.width() * 1440 / dpi, pixels.height() * 1440 / dpi));
    }
};

CHIMLARK_TEST_MAIN(DialogLayoutsTest)
#include "dialoglayoutstest.moc"
