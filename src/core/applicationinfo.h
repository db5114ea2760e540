// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>

namespace chimlark {

//! Where the program lives: its directory (App.Path) and its help document (App.HelpFile).
struct ApplicationInfo
{
    QString path;
    QString helpFile;

    //! The running program's: the executable's directory, and the help document beside it or in
    //! the installed data directory.
    static ApplicationInfo current();
};

} // namespace chimlark
