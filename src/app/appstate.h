// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>
#include <QtGlobal>

namespace chimlark {

//! The state shared by the windows for the whole run.
struct AppState
{
    //! Layout units: the measured width and height of the reference glyph, in twips.
    qint16 FontWidth = 0;
    qint16 FontHeight = 0;

    //! The four settings as read at start-up.
    QString SavedTop;
    QString SavedLeft;
    QString SavedInitDirectory;
    QString SavedCopyDirectory;

    //! The file being renamed: its directory (ending in a separator) and its name; after a
    //! successful rename, the new name exactly as typed.
    QString RenameDirectory;
    QString RenameFileName;
};

} // namespace chimlark
