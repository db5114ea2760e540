// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commands/commandenabling.h"

#include "commands/filecommandcontext.h"

namespace chimlark {

// Turns the selection into command states: -1 switches all five off and returns with FileIndex
// untouched, while an entry switches on what applies to it.
void UpdateCommandsForSelection(FileCommandContext& context)
{
    using Command = FileCommandContext::Command;
    if (context.selectedEntry() == -1) {
        for (const Command command : {Command::Wave, Command::Copy, Command::Delete, Command::Rename})
            context.setCommandEnabled(command, false);
        context.setCommandEnabled(Command::Step, false);
        return;
    }
    context.setCommandEnabled(Command::Wave, true);
    context.setCommandEnabled(Command::Step, true);
    // Compares the text alone: with /a browsed, a typed /a/ differs and enables Copy.
    if (context.copyDestination() != context.browsedDirectory())
        context.setCommandEnabled(Command::Copy, true);
    context.setCommandEnabled(Command::Delete, true);
    context.setCommandEnabled(Command::Rename, true);
    // CopyCommand moves on from this index: after entry 4 is selected, a copy goes to 5.
    context.setFileIndex(context.selectedEntry());
}

} // namespace chimlark
