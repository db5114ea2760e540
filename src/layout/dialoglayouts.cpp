// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "layout/dialoglayouts.h"

#include "layout/layoutrules.h"
#include "widgets/twips.h"

#include <algorithm>

namespace chimlark {

// Lays out three windows from tables of rules, where each row gives a control its top, left, width
// and height in twips. The unit and screen figures are plain numbers fixed when a table is built,
// while Top(), Left(), Width() and Height() are read only as applyRules reaches the row. A row may
// therefore build only on controls placed by rows above it, and moving a row can make it read old
// geometry. The window's row comes last because its size follows from the controls inside it.
void LayoutFileRenameDialog(FileRenameDialogControls& c, FontUnits units, QSizeF screenTwips)
{
    using namespace layout;
    const double W = units.width;
    const double H = units.height;
    const double screenWidth = screenTwips.width();
    const double screenHeight = screenTwips.height();

    // With W = H = 240 and no pixel rounding, the first label is 5760 wide and its frame 6240. The
    // frames start at 240 and 1320, the buttons at 2280. Cancel begins at 240 + 6240 / 2 = 3360,
    // and the window becomes 6720 wide and 3240 high.
    const Rule rules[] = {
        {c.lblOldFileName, 1.2 * H, W, 24 * W, 1.5 * H},
        {c.fraOldFileName, H, W, Width(c.lblOldFileName) + 2 * W, 3.5 * W},
        {c.txtNewFileName, 1.2 * H, W, 20 * W, 1.5 * H},
        {c.fraNewFileName, Top(c.fraOldFileName) + Height(c.fraOldFileName) + H, Left(c.fraOldFileName),
         Width(c.fraOldFileName), 3.5 * W},
        // The buttons start at the middle of the frames.
        {c.cmdCancel, Top(c.fraNewFileName) + Height(c.fraNewFileName) + 0.5 * H,
         Left(c.fraOldFileName) + Width(c.fraOldFileName) / 2, 6 * W, 2 * H},
        {c.cmdRename, Top(c.cmdCancel), Left(c.cmdCancel) + Width(c.cmdCancel) + 0.5 * W, Width(c.cmdCancel),
         Height(c.cmdCancel)},
        {c.window, (screenHeight - Height(c.window)) / 2, (screenWidth - Width(c.window)) / 2,
         Left(c.fraOldFileName) + Width(c.fraOldFileName) + W, Top(c.cmdCancel) + Height(c.cmdCancel) + 2 * H,
         heightWidthTopLeft},
    };
    applyRules(rules);
}

// The first row leaves the height of drvCopy unset, and the next row reads whatever height it has.
// With H = 240 and a height of 300, dirCopy starts at 120 + 300 + 48 = 468, so a taller drvCopy
// pushes down the rows below it and enlarges the window.
void LayoutCopyDirectoryDialog(CopyDirectoryDialogControls& c, FontUnits units, QSizeF screenTwips)
{
    using namespace layout;
    const double W = units.width;
    const double H = units.height;
    const double screenWidth = screenTwips.width();
    const double screenHeight = screenTwips.height();

    // The buttons stand in a column to the right of the lists.
    const Rule rules[] = {
        {c.drvCopy, 0.5 * H, 0.5 * W, 18 * W, notSet},
        {c.dirCopy, Top(c.drvCopy) + Height(c.drvCopy) + 0.2 * H, Left(c.drvCopy), Width(c.drvCopy), 10 * H},
        {c.txtCopyDirectory, Top(c.dirCopy) + Height(c.dirCopy) + 0.2 * H, Left(c.drvCopy), Width(c.drvCopy),
         H},
        {c.cmdCancel, Top(c.drvCopy), Left(c.drvCopy) + Width(c.drvCopy) + W, 8 * W, 2 * H},
        {c.cmdOK, Top(c.cmdCancel) + Height(c.cmdCancel) + H, Left(c.cmdCancel), Width(c.cmdCancel),
         Height(c.cmdCancel)},
        {c.window, (screenHeight - Height(c.window)) / 2, (screenWidth - Width(c.window)) / 2,
         Left(c.cmdCancel) + Width(c.cmdCancel) + W,
         Top(c.txtCopyDirectory) + Height(c.txtCopyDirectory) + 1.5 * H, heightWidthTopLeft},
    };
    applyRules(rules);
}

void LayoutCopyProgressWindow(CopyProgressControls& c, FontUnits units, double contentWidth)
{
    using namespace layout;
    const double W = units.width;
    const double H = units.height;

    // Cancel's left edge subtracts 6 * W, not Width(c.cmdCancel), because a row writes left before
    // width and would read the old width. With W = 240 and contentWidth 7000, Cancel starts at 240
    // + 7000 - 1440 = 5800 and ends at 7240, level with the bar.
    const Rule rules[] = {
        {c.lblFileName, 0.5 * H, W, std::max(24 * W, contentWidth), 1.5 * H},
        {c.barProgress, Top(c.lblFileName) + Height(c.lblFileName) + 0.3 * H, Left(c.lblFileName),
         Width(c.lblFileName), 1.5 * H},
        // Cancel ends where the bar ends.
        {c.cmdCancel, Top(c.barProgress) + Height(c.barProgress) + 0.5 * H,
         Left(c.barProgress) + Width(c.barProgress) - 6 * W, 6 * W, 2 * H},
        {c.window, notSet, notSet, Left(c.lblFileName) + Width(c.lblFileName) + W,
         Top(c.cmdCancel) + Height(c.cmdCancel) + 2 * H, heightWidthTopLeft},
    };
    applyRules(rules);
}

} // namespace chimlark
