// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "layout/mainwindowlayout.h"

#include "layout/layoutrules.h"
#include "widgets/label.h"

namespace chimlark {

void LayoutMainWindow(MainWindowControls& c, FontUnits units)
{
    using namespace layout;
    const double W = units.width;
    const double H = units.height;

    // The children of fraWaveDirectory are placed first, and the frame is sized around them.
    // The frame heights use W, not H.
    const Rule rules[] = {
        {c.dirWave, H, 0.5 * W, 10 * W, 7 * H},
        {c.filWave, Top(c.dirWave), Left(c.dirWave) + Width(c.dirWave) + 0.5 * W, 20 * W, Height(c.dirWave)},
        {c.drvWave, Top(c.dirWave) + Height(c.dirWave) + 0.5 * H, Left(c.dirWave), Width(c.dirWave), notSet},
        {c.cmdWave, Top(c.drvWave), Left(c.filWave), Width(c.filWave) - 2.5 * W, 1.5 * H},
        {c.spnWave, Top(c.drvWave), Left(c.cmdWave) + Width(c.cmdWave) + 0.5 * W, 2 * W, 1.5 * H},
        {c.fraWaveDirectory, 0.5 * H, W, Left(c.filWave) + Width(c.filWave) + W,
         Top(c.drvWave) + Height(c.drvWave) + W},
        {c.txtCopyDirectory, 1.2 * H, Left(c.fraWaveDirectory), Width(c.fraWaveDirectory) - 8 * W, 1.5 * H},
        {c.cmdBrowse, H, Left(c.txtCopyDirectory) + Width(c.txtCopyDirectory) + 0.5 * W, 6 * W,
         Height(c.txtCopyDirectory)},
        {c.fraCopyDirectory, Top(c.fraWaveDirectory) + Height(c.fraWaveDirectory) + 0.5 * H,
         Left(c.fraWaveDirectory), Width(c.fraWaveDirectory), 3.5 * W},
        {c.txtMessage, Top(c.fraCopyDirectory) + Height(c.fraCopyDirectory) + 0.5 * H,
         Left(c.fraWaveDirectory), Width(c.fraWaveDirectory), 3 * H},
        {c.cmdCopy, Top(c.txtMessage) + Height(c.txtMessage) + 0.5 * H, Left(c.fraWaveDirectory),
         (Width(c.fraWaveDirectory) - 3 * W) / 5, 2 * H},
        {c.cmdDelete, Top(c.cmdCopy), Left(c.cmdCopy) + Width(c.cmdCopy) + 0.5 * W, Width(c.cmdCopy),
         Height(c.cmdCopy)},
        {c.cmdRename, Top(c.cmdCopy), Left(c.cmdDelete) + Width(c.cmdDelete) + 0.5 * W, Width(c.cmdCopy),
         Height(c.cmdCopy)},
        {c.cmdExit, Top(c.cmdCopy), Left(c.cmdRename) + Width(c.cmdRename) + 0.5 * W, Width(c.cmdCopy),
         Height(c.cmdCopy)},
        {c.cmdHelp, Top(c.cmdCopy), Left(c.cmdExit) + Width(c.cmdExit) + 0.5 * W, Width(c.cmdCopy),
         Height(c.cmdCopy)},
        // The label sizes itself to its caption.
        {c.lblCopyRight, Top(c.cmdCopy) + Height(c.cmdExit) + 0.5 * H, Left(c.fraWaveDirectory), notSet,
         notSet},
        // The position is placed after the layout, from the settings or centred on the final size.
        {c.window, notSet, notSet, Left(c.fraWaveDirectory) + Width(c.fraWaveDirectory) + W,
         Top(c.lblCopyRight) + Height(c.lblCopyRight) + 2 * H, heightWidthTopLeft},
    };
    applyRules(rules);
}

} // namespace chimlark
