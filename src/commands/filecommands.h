// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

namespace chimlark {

class FileCommandContext;

//! cmdCopy's Click: copies the selected file into the copy destination as typed
//! (asking before it replaces a file), counts and logs the copy, and selects the next entry.
//! With nothing selected it does nothing. Every failure is shown in a message box; nothing is thrown.
void CopyCommand(FileCommandContext& context);

//! cmdDelete's Click: deletes the selected file (asking first when it is read-only), counts and
//! logs it, re-reads the list and selects the entry that took its place, or the new last one.
//! With nothing selected it does nothing. Every failure is shown in a message box; nothing is thrown.
void DeleteCommand(FileCommandContext& context);

//! cmdRename's Click: shows the rename dialog for the selected file, re-reads the list, selects
//! the file under its new name and logs the rename. A dialog closed without renaming logs nothing;
//! with nothing selected the command does nothing. Nothing is thrown.
void RenameCommand(FileCommandContext& context);

} // namespace chimlark
