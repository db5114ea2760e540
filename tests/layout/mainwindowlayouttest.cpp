// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "layout/mainwindowlayout.h"
#include "layoutfixtures.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/fonts.h"
#include "widgets/frame.h"
#include "widgets/label.h"
#include "widgets/twips.h"

#include <QTest>

#include <vector>

using namespace chimlark;
using chimlark::test::MainWindowControlSet;
using chimlark::test::reportedGeometry;

namespace {

// Checks the main window's layout against hand-computed pixel rectangles and against its rules
// stated in font units. The tests set a DPI, build a fresh MainWindowControlSet, run
// LayoutMainWindow on its controls and read the geometry back. The table of cases feeds
// geometry(), one data row for each control; the later tests cover proportions, the outer size and
// position of the window, and the controls that keep their own size. The DPI has to be set before
// the set is built, since its constructor already converts twips to pixels.
struct Placement
{
    const char* control;
    QRect pixels;
};

// One run of the layout: a DPI, the glyph size in twips that serves as unit, and the rectangles it
// should leave. The number types must match the test columns they are streamed into.
struct LayoutCase
{
    const char* name;
    double dpi;
    qint16 fontWidth;
    qint16 fontHeight;
    std::vector<Placement> expected;
};

// Pixel rectangles worked out from the rules by hand: each rule reads back the pixel-rounded values
// the earlier ones left (the drive list is 24 px high, the credits label 400 x 15 px). The window's
// position is where the fixture put it; the layout only sizes it.
const std::vector<LayoutCase>& mainWindowCases()
{
    // Example for the first case, where W is 240 / 15 = 16 px and H is 17 px: a button is 5.8 W =
    // 92.8, rounded to 93 px, and the gap is 8 px. The lefts run 16, 117, 218, 319, 420; without
    // the rounding at each step the last would be 419.2 and land on 419. The window's height is
    // 371 + 15 + 2 x 17 = 420.
    static const std::vector<LayoutCase> cases{
        {"96 dpi, 240 x 255",
         96,
         240,
         255,
         {
             {"dirWave", QRect(8, 17, 160, 119)},
             {"filWave", QRect(176, 17, 320, 119)},
             {"drvWave", QRect(8, 145, 160, 24)},
             {"cmdWave", QRect(176, 145, 280, 26)},
             {"spnWave", QRect(464, 145, 32, 26)},
             {"fraWaveDirectory", QRect(16, 9, 512, 185)},
             {"txtCopyDirectory", QRect(16, 20, 384, 26)},
             {"cmdBrowse", QRect(408, 17, 96, 26)},
             {"fraCopyDirectory", QRect(16, 203, 512, 56)},
             {"txtMessage", QRect(16, 268, 512, 51)},
             {"cmdCopy", QRect(16, 328, 93, 34)},
             {"cmdDelete", QRect(117, 328, 93, 34)},
             {"cmdRename", QRect(218, 328, 93, 34)},
             {"cmdExit", QRect(319, 328, 93, 34)},
             {"cmdHelp", QRect(420, 328, 93, 34)},
             {"lblCopyRight", QRect(16, 371, 400, 15)},
             {"window", QRect(50, 60, 544, 420)},
         }},
        {"120 dpi, 240 x 255",
         120,
         240,
         255,
         {
             {"dirWave", QRect(10, 21, 200, 149)},
             {"filWave", QRect(220, 21, 400, 149)},
             {"drvWave", QRect(10, 181, 200, 24)},
             {"cmdWave", QRect(220, 181, 350, 32)},
             {"spnWave", QRect(580, 181, 40, 32)},
             {"fraWaveDirectory", QRect(20, 11, 640, 225)},
             {"txtCopyDirectory", QRect(20, 26, 480, 32)},
             {"cmdBrowse", QRect(510, 21, 120, 32)},
             {"fraCopyDirectory", QRect(20, 247, 640, 70)},
             {"txtMessage", QRect(20, 328, 640, 64)},
             {"cmdCopy", QRect(20, 403, 116, 43)},
             {"cmdDelete", QRect(146, 403, 116, 43)},
             {"cmdRename", QRect(272, 403, 116, 43)},
             {"cmdExit", QRect(398, 403, 116, 43)},
             {"cmdHelp", QRect(524, 403, 116, 43)},
             {"lblCopyRight", QRect(20, 457, 400, 15)},
             {"window", QRect(50, 60, 680, 515)},
         }},
        // A glyph twice as large: every control grows with it but the drive list and the label.
        {"96 dpi, 480 x 510",
         96,
         480,
         510,
         {
             {"dirWave", QRect(16, 34, 320, 238)},
             {"filWave", QRect(352, 34, 640, 238)},
             {"drvWave", QRect(16, 289, 320, 24)},
             {"cmdWave", QRect(352, 289, 560, 51)},
             {"spnWave", QRect(928, 289, 64, 51)},
             {"fraWaveDirectory", QRect(32, 17, 1024, 345)},
             {"txtCopyDirectory", QRect(32, 41, 768, 51)},
             {"cmdBrowse", QRect(816, 34, 192, 51)},
             {"fraCopyDirectory", QRect(32, 379, 1024, 112)},
             {"txtMessage", QRect(32, 508, 1024, 102)},
             {"cmdCopy", QRect(32, 627, 186, 68)},
             {"cmdDelete", QRect(234, 627, 186, 68)},
             {"cmdRename", QRect(436, 627, 186, 68)},
             {"cmdExit", QRect(638, 627, 186, 68)},
             {"cmdHelp", QRect(840, 627, 186, 68)},
             {"lblCopyRight", QRect(32, 712, 400, 15)},
             {"window", QRect(50, 60, 1088, 795)},
         }},
        {"144 dpi, 241 x 257",
         144,
         241,
         257,
         {
             {"dirWave", QRect(12, 26, 241, 180)},
             {"filWave", QRect(265, 26, 482, 180)},
             {"drvWave", QRect(12, 219, 241, 24)},
             {"cmdWave", QRect(265, 219, 422, 39)},
             {"spnWave", QRect(699, 219, 48, 39)},
             {"fraWaveDirectory", QRect(24, 13, 771, 267)},
             {"txtCopyDirectory", QRect(24, 31, 578, 39)},
             {"cmdBrowse", QRect(614, 26, 145, 39)},
             {"fraCopyDirectory", QRect(24, 293, 771, 84)},
             {"txtMessage", QRect(24, 390, 771, 77)},
             {"cmdCopy", QRect(24, 480, 140, 51)},
             {"cmdDelete", QRect(176, 480, 140, 51)},
             {"cmdRename", QRect(328, 480, 140, 51)},
             {"cmdExit", QRect(480, 480, 140, 51)},
             {"cmdHelp", QRect(632, 480, 140, 51)},
             {"lblCopyRight", QRect(24, 544, 400, 15)},
             {"window", QRect(50, 60, 819, 610)},
         }},
    };
    return cases;
}

// W and H differ in most cases, so naming the members guards against swapping them.
FontUnits units(qint16 width, qint16 height)
{
    return {.width = width, .height = height};
}

} // namespace

// Qt Test runs each private slot as a test, except cleanup() and the slots ending in _data, which
// supply the rows for the test they are named after.
class MainWindowLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each data row, a failed one included, so a DPI set by one does not
    // reach the next.
    void cleanup() { twips::setDpiOverride(0); }

    void geometry_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<qint16>("fontWidth");
        QTest::addColumn<qint16>("fontHeight");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("expected");
        for (const LayoutCase& layoutCase : mainWindowCases()) {
            for (const Placement& placement : layoutCase.expected) {
                // The case and the control together make the row's name, so a failure says which
                // rectangle is off and the other controls are still checked.
                QTest::addRow("%s: %s", layoutCase.name, placement.control)
                    << layoutCase.dpi << layoutCase.fontWidth << layoutCase.fontHeight
                    << QString::fromLatin1(placement.control) << placement.pixels;
            }
        }
    }

    void geometry()
    {
        QFETCH(double, dpi);
        QFETCH(qint16, fontWidth);
        QFETCH(qint16, fontHeight);
        QFETCH(QString, control);
        QFETCH(QRect, expected);

        // Must come before the fixture, whose constructor places the controls in twips.
        twips::setDpiOverride(dpi);
        MainWindowControlSet fixture;
        MainWindowControls controls = fixture.controls();
        LayoutMainWindow(controls, units(fontWidth, fontHeight));

        // A row runs the whole layout but compares a single control, looked up by name; a name the
        // fixture lacks ends the run.
        QCOMPARE(reportedGeometry(fixture.control(control)), expected);
    }

    // Pixel-exact unit multiples (20 px per unit): the figures of the rules themselves, in twips.
    void sizesInUnits_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<qint16>("fontWidth");
        QTest::addColumn<qint16>("fontHeight");
        // Qt Test checks the streamed type against the column's, so the values are spelled as
        // double and qint16. 300 twips at 15 to the pixel are 20 px, and half units stay whole as
        // well. Rounding therefore drops out, and the rules can be compared directly.
        QTest::newRow("96 dpi, square units") << 96.0 << qint16(300) << qint16(300);
        // W and H differ here, so a rule that took one for the other shows up: a height of 3.5 W
        // is 1050 twips, where 3.5 H would be 525.
        QTest::newRow("96 dpi, W twice H") << 96.0 << qint16(300) << qint16(150);
        QTest::newRow("120 dpi, H twice W") << 120.0 << qint16(120) << qint16(240);
        // A pixel is 7.5 twips at this DPI, so the units are 20 and 40 px.
        QTest::newRow("192 dpi") << 192.0 << qint16(150) << qint16(300);
    }

    void sizesInUnits()
    {
        QFETCH(double, dpi);
        QFETCH(qint16, fontWidth);
        QFETCH(qint16, fontHeight);
        // As doubles, to match what the twips functions return: QCOMPARE wants one type on both
        // sides and compares doubles with a tolerance.
        const double W = fontWidth;
        const double H = fontHeight;

        twips::setDpiOverride(dpi);
        MainWindowControlSet f;
        MainWindowControls controls = f.controls();
        LayoutMainWindow(controls, units(fontWidth, fontHeight));

        using twips::Height, twips::Left, twips::Top, twips::Width;
        QCOMPARE(Left(*f.dirWave), 0.5 * W);
        QCOMPARE(Top(*f.dirWave), H);
        QCOMPARE(Width(*f.dirWave), 10 * W);
        QCOMPARE(Height(*f.dirWave), 7 * H);
        QCOMPARE(Left(*f.filWave), 11 * W);
        QCOMPARE(Width(*f.filWave), 20 * W);
        QCOMPARE(Width(*f.fraWaveDirectory), 32 * W);
        // The frame heights are in W.
        QCOMPARE(Height(*f.fraWaveDirectory), Top(*f.drvWave) + Height(*f.drvWave) + W);
        // A height in W again, which the rows with W unlike H tell apart from H.
        QCOMPARE(Height(*f.fraCopyDirectory), 3.5 * W);

        // Five buttons of (32 W - 3 W) / 5, 0.5 W apart, ending W short of the frame's right edge.
        const QWidget* buttons[] = {f.cmdCopy, f.cmdDelete, f.cmdRename, f.cmdExit, f.cmdHelp};
        // The 3 W taken off are four gaps of 0.5 W and the W left free at the right. With W = 300
        // a button is 1740 twips, 116 px. Each left edge is checked against the button before it,
        // so the order in the array matters.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(Width(*buttons[i]), 5.8 * W);
            QCOMPARE(Top(*buttons[i]), Top(*f.cmdCopy));
            if (i > 0)
                QCOMPARE(Left(*buttons[i]), Left(*buttons[i - 1]) + Width(*buttons[i - 1]) + 0.5 * W);
        }
        // From the first button, W + 5 x 5.8 W + 4 x 0.5 W = 32 W, which is the frame's left W
        // plus its 32 W, less W.
        QCOMPARE(Left(*f.cmdHelp) + Width(*f.cmdHelp),
                 Left(*f.fraWaveDirectory) + Width(*f.fraWaveDirectory) - W);

        QCOMPARE(Width(f.window()), 34 * W);
        // Built from the label's actual geometry, because its height is fixed in pixels and is no
        // multiple of a unit.
        QCOMPARE(Height(f.window()), Top(*f.lblCopyRight) + Height(*f.lblCopyRight) + 2 * H);
    }

    // Before it is shown a window has no frame; once shown, the layout's size is still its outer size.
    void windowSizeIsOuterSize()
    {
        twips::setDpiOverride(96);
        MainWindowControlSet fixture;
        fixture.show();
        // Measured after show(), when the frame exists, and before the layout, so that the frame's
        // share does not come from the result under test.
        const QSize frameExtra = fixture.window().frameGeometry().size() - fixture.window().size();
        MainWindowControls controls = fixture.controls();
        LayoutMainWindow(controls, units(240, 255));

        QCOMPARE(fixture.window().frameGeometry().size(), QSize(544, 420));
        // The client area is what remains of the outer size. If the layout had set 544 x 420 as
        // the client size, the window would be larger by the frame.
        QCOMPARE(fixture.window().size(), QSize(544, 420) - frameExtra);
    }

    void leavesWindowPositionAlone()
    {
        twips::setDpiOverride(96);
        MainWindowControlSet fixture;
        // A place other than the fixture's (50, 60), so a layout that moved the window to a
        // position of its own would be noticed. The window is never shown here, so its frame
        // corner is the point it was moved to.
        fixture.window().move(123, 45);
        MainWindowControls controls = fixture.controls();
        LayoutMainWindow(controls, units(240, 255));
        QCOMPARE(fixture.window().frameGeometry().topLeft(), QPoint(123, 45));
    }

    // With the controls' own sizing in force: the drive list keeps the height it chose, and the
    // credits label the size of its caption, whatever the units.
    void driveListAndLabelKeepTheirOwnSize()
    {
        twips::setDpiOverride(96);
        MainWindowControlSet fixture;
        // Swaps the fixture's 24 px for the height the widget itself asks for.
        fixture.drvWave->setFixedHeight(fixture.drvWave->sizeHint().height());
        fixture.lblCopyRight->setLabelFont(controlFont());
        fixture.lblCopyRight->setAutoSize(true);
        // Read once both controls have settled on their sizes and before the layout runs; taken
        // later, the comparison would prove nothing.
        const int driveHeight = fixture.drvWave->height();
        const QSize labelSize = fixture.lblCopyRight->size();

        MainWindowControls controls = fixture.controls();
        LayoutMainWindow(controls, units(480, 510));

        QCOMPARE(fixture.drvWave->height(), driveHeight);
        QCOMPARE(fixture.lblCopyRight->size(), labelSize);
        // The bottom margin is 2 H = 1020 twips, or 68 px, below wherever the label ends.
        QCOMPARE(twips::Height(fixture.window()),
                 twips::Top(*fixture.lblCopyRight) + twips::Height(*fixture.lblCopyRight) + 2 * 510);
    }

    // A larger glyph enlarges the whole window, and every control but the drive list's height and
    // the label, roughly in proportion.
    void largerGlyphEnlargesInProportion()
    {
        twips::setDpiOverride(96);
        MainWindowControlSet small;
        MainWindowControls smallControls = small.controls();
        LayoutMainWindow(smallControls, units(240, 255));
        MainWindowControlSet large;
        MainWindowControls largeControls = large.controls();
        // 360 is exactly 1.5 x 240; 1.5 x 255 is 382.5, and the unit is an integer, so 383.
        LayoutMainWindow(largeControls, units(360, 383));
        const double scale = 1.5;

        // The names include the window, which registers itself in the set, and both sets hold the
        // same ones.
        for (const QString& name : small.names()) {
            const QRect before = reportedGeometry(small.control(name));
            const QRect after = reportedGeometry(large.control(name));
            // Its size is fixed, so the checks on growth below do not apply.
            if (name == QLatin1String("lblCopyRight")) {
                QCOMPARE(after.size(), before.size());
                continue;
            }
            if (name == QLatin1String("window")) {
                QCOMPARE(after.topLeft(), before.topLeft());
            } else {
                // The rounding of each button's width adds up along the row: cmdHelp goes from 420
                // to 628 px, where 1.5 times would be 630. Two pixels is thus the least tolerance
                // that passes.
                QVERIFY2(qAbs(after.left() - before.left() * scale) <= 2, qPrintable(name));
                // Only the direction is checked: the drive list's constant height keeps whatever
                // stands below it from moving down by the full factor.
                QVERIFY2(after.top() > before.top(), qPrintable(name));
            }
            QVERIFY2(qAbs(after.width() - before.width() * scale) <= 2, qPrintable(name));
            // Heights get a looser bound than widths, since the drive list and the label add a
            // constant share. The wave frame grows from 185 to 266 px, about 1.44 times, which
            // clears 1.3 but not 1.5.
            if (name == QLatin1String("drvWave"))
                QCOMPARE(after.height(), before.height());
            else
                QVERIFY2(after.height() > before.height() * 1.3, qPrintable(name));
        }
    }
};

CHIMLARK_TEST_MAIN(MainWindowLayoutTest)
#include "mainwindowlayouttest.moc"
