// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "layout/fontunits.h"

class QWidget;

namespace chimlark {

class Label;

//! The controls of the main window that its layout places. The children of a frame are children
//! of that frame's widget.
struct MainWindowControls
{
    QWidget& window;
    QWidget& fraWaveDirectory;
    QWidget& dirWave;
    QWidget& filWave;
    QWidget& drvWave;
    QWidget& cmdWave;
    QWidget& spnWave;
    QWidget& fraCopyDirectory;
    QWidget& txtCopyDirectory;
    QWidget& cmdBrowse;
    QWidget& txtMessage;
    QWidget& cmdCopy;
    QWidget& cmdDelete;
    QWidget& cmdRename;
    QWidget& cmdExit;
    QWidget& cmdHelp;
    Label& lblCopyRight;
};

//! Arranges the main window in multiples of the font units and sets its
//! outer size. The window's position is left alone; the drive list keeps its height and the credits
//! label its own size.
void LayoutMainWindow(MainWindowControls& controls, FontUnits units);

} // namespace chimlark
