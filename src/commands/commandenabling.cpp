// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commands/commandenabling.h"

#include "commands/filecommandcontext.h"
#include "widgets/commandbutton.h"
#include "widgets/dirlistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/spinbutton.h"
#include "widgets/textbox.h"

namespace chimlark {

// Switches the file commands on or off to match the list's selection, where index -1 means none,
// and records the selected index in FileIndex.
void UpdateCommandsForSelection(FileCommandContext& context)
{
    if (context.filWave.ListIndex() == -1) {
        for (CommandButton* button :
             {&context.cmdWave, &context.cmdCopy, &context.cmdDelete, &context.cmdRename})
            button->setEnabled(false);
        context.spnWave.setEnabled(false);
        // Returning here leaves FileIndex at its previous value, not -1.
        return;
    }
    context.cmdWave.setEnabled(true);
    context.spnWave.setEnabled(true);
    // The two texts are compared as they stand: "/a/" against "/a" counts as different and enables
    // cmdCopy.
    if (context.txtCopyDirectory.Text() != context.dirWave.Path())
        context.cmdCopy.setEnabled(true);
    context.cmdDelete.setEnabled(true);
    context.cmdRename.setEnabled(true);
    context.FileIndex = context.filWave.ListIndex();
}

} // namespace chimlark
