// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>
#include <QtGlobal>

namespace chimlark {

class MultiLineTextBox;

//! Appends one line to the activity log: a CR LF first unless the log is empty, then the entry;
//! the caret goes to the end so that the newest line is in view, and assistive technology is told
//! the entry. Whatever the user typed into the log stays.
void AppendLogLine(MultiLineTextBox& txtMessage, const QString& entry);

// Names and the destination appear as logFileName shows them: one line, whatever they hold.

//! "n / name を dest にコピーしました": dest as typed.
QString CopyLogEntry(qint16 count, const QString& name, const QString& destination);

//! "n / name を削除しました".
QString DeleteLogEntry(qint16 count, const QString& name);

//! "n / name に改名しました": the count of copies and deletions so far.
QString RenameLogEntry(qint16 count, const QString& name);

} // namespace chimlark
