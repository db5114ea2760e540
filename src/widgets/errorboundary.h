// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>

#include <functional>

namespace chimlark {

class DirListBox;
class MessageBoxService;

//! The text of the error being handled: a PlatformError's own (the system's or the toolkit's
//! message), the library's text for any other std::exception. Only inside a catch block.
QString caughtErrorText();

//! Runs an event handler's work, the boundary no error crosses: one it raises is shown in an OK
//! box with its text. False when the work failed.
bool showingErrors(MessageBoxService& messages, const std::function<void()>& work);

//! Moves a directory list to the root of a drive. A drive that cannot be read is shown in the
//! drive selection error box; the list then stays where it was.
void changeDrive(DirListBox& directories, const QString& drive, MessageBoxService& messages);

} // namespace chimlark
