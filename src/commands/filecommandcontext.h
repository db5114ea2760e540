// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "layout/fontunits.h"
#include "services/services.h"

#include <QtGlobal>

class QWidget;

namespace chimlark {

class CommandButton;
class DirListBox;
class FileListBox;
class MultiLineTextBox;
class SpinButton;
class TextBox;

//! What the file commands act on: the main window's controls and fields, not the window itself.
struct FileCommandContext
{
    QWidget& window; //!< owner of the dialogs and message boxes
    FileListBox& filWave;
    DirListBox& dirWave;
    TextBox& txtCopyDirectory;
    MultiLineTextBox& txtMessage;
    CommandButton& cmdWave;
    CommandButton& cmdCopy;
    CommandButton& cmdDelete;
    CommandButton& cmdRename;
    SpinButton& spnWave;
    int& FileIndex;
    qint16& OperationCount;
    FontUnits units; //!< for the layout of the command's dialogs
    Services services;
};

} // namespace chimlark
