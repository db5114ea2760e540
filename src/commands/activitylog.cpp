// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commands/activitylog.h"

#include "commands/commandtexts.h"
#include "core/filenames.h"
#include "widgets/accessibility.h"
#include "widgets/textbox.h"

namespace chimlark {

namespace {

// Builds the log's lines as plain strings, which AppendLogLine adds to the text box; the three
// entry builders share this prefix, so a count of 3 opens a line with "3 / ".
QString countPrefix(qint16 count)
{
    return QString::number(count) + QStringLiteral(" / ");
}

} // namespace

void AppendLogLine(MultiLineTextBox& txtMessage, const QString& entry)
{
    // The break goes before the entry, not after it, so no blank line trails the newest one.
    const QString separator = txtMessage.Text().isEmpty() ? QString() : QStringLiteral("\r\n");
    txtMessage.appendText(separator + entry);
    // Text() is read again after the append, so the caret lands behind the new entry.
    txtMessage.setSelStart(int(txtMessage.Text().size()));
    // A screen reader reads no change to a text box without the focus.
    announce(txtMessage, entry);
}

QString CopyLogEntry(qint16 count, const QString& name, const QString& destination)
{
    // Joined with + rather than arg(), so a %1 in a file name is not taken for a placeholder.
    return countPrefix(count) + logFileName(name) + command_texts::CopyLogBetween.toString() +
           logFileName(destination) + command_texts::CopyLogEnd.toString();
}

QString DeleteLogEntry(qint16 count, const QString& name)
{
    return countPrefix(count) + logFileName(name) + command_texts::DeleteLogEnd.toString();
}

QString RenameLogEntry(qint16 count, const QString& name)
{
    return countPrefix(count) + logFileName(name) + command_texts::RenameLogEnd.toString();
}

} // namespace chimlark
