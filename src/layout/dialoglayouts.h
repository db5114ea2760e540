// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "layout/fontunits.h"

#include <QSizeF>

class QWidget;

namespace chimlark {

//! The controls of the rename dialog that its layout places.
struct FileRenameDialogControls
{
    QWidget& window;
    QWidget& fraOldFileName;
    QWidget& lblOldFileName;
    QWidget& fraNewFileName;
    QWidget& txtNewFileName;
    QWidget& cmdCancel;
    QWidget& cmdRename;
};

//! Arranges the rename dialog in font units, sizes it and centres it on a screen of the given size
//! in twips.
void LayoutFileRenameDialog(FileRenameDialogControls& controls, FontUnits units, QSizeF screenTwips);

//! The controls of the copy-directory dialog that its layout places.
struct CopyDirectoryDialogControls
{
    QWidget& window;
    QWidget& drvCopy;
    QWidget& dirCopy;
    QWidget& txtCopyDirectory;
    QWidget& cmdCancel;
    QWidget& cmdOK;
};

//! Arranges the copy-directory dialog in font units, sizes it and centres it on a screen of the
//! given size in twips. The drive list keeps its height.
void LayoutCopyDirectoryDialog(CopyDirectoryDialogControls& controls, FontUnits units, QSizeF screenTwips);

//! The controls of the copy's progress window that its layout places.
struct CopyProgressControls
{
    QWidget& window;
    QWidget& lblFileName;
    QWidget& barProgress;
    QWidget& cmdCancel;
};

//! Arranges the copy's progress window in font units: the file name, the bar under it and Cancel
//! under the bar's right end, the name and the bar contentWidth twips wide (at least 24 W), and
//! sizes the window round them. Its place is left to the toolkit (over the window it serves).
void LayoutCopyProgressWindow(CopyProgressControls& controls, FontUnits units, double contentWidth);

} // namespace chimlark
