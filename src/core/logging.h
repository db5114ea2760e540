// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QLoggingCategory>

namespace chimlark {

// Where an error is caught and the program carries on, it is logged here once, with the error's own
// text. Warnings show by default; the drops that are the normal course of things (a folder gone
// while it was shown) are infos, shown with QT_LOGGING_RULES="chimlark.*.info=true".

//! File commands: copy, delete, rename.
Q_DECLARE_LOGGING_CATEGORY(chimlarkFiles)
//! Reading, listing and following folders.
Q_DECLARE_LOGGING_CATEGORY(chimlarkFolders)
//! The settings file.
Q_DECLARE_LOGGING_CATEGORY(chimlarkSettings)
//! Windows and dialogs: start-up, drops, fonts, help.
Q_DECLARE_LOGGING_CATEGORY(chimlarkWindow)

} // namespace chimlark
