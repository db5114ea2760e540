// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commands/filecommands.h"

#include "commands/activitylog.h"
#include "commands/commandtexts.h"
#include "commands/filecommandcontext.h"
#include "commands/frmcopyprogress.h"
#include "commands/frmfilerename.h"
#include "core/logging.h"
#include "core/paths.h"
#include "core/platformerror.h"
#include "core/qint16math.h"
#include "services/fileservice.h"
#include "services/messageboxservice.h"
#include "services/pointerservice.h"
#include "services/trash.h"
#include "widgets/errorboundary.h"

#include <QScopeGuard>

#include <algorithm>
#include <functional>

namespace chimlark {

namespace {

//! Runs a command's work at the boundary; after a failure, shown, the pointer is the default one.
bool runCommand(FileCommandContext& context, const std::function<void()>& work)
{
    if (showingErrors(context.services().messages, work))
        return true;
    context.services().pointer.SetBusyPointer(PointerService::Default);
    return false;
}

QString selectedPath(FileCommandContext& context)
{
    const int selected = context.selectedEntry();
    return selected < 0 ? QString() : JoinPath(context.browsedDirectory(), context.entryName(selected));
}

// A command that failed because its file had gone takes the ghost entry out of the list.
void dropIfGone(FileCommandContext& context, const QString& path)
{
    try {
        if (!path.isEmpty() && !context.services().files.exists(path))
            context.dropGoneEntries();
    } catch (const std::exception& error) {
        // The command's own failure has been shown; this one would only repeat it.
        qCWarning(chimlarkFiles, "gone file's entry not dropped: %s", error.what());
    }
}

void copySelectedFile(FileCommandContext& context)
{
    const QString destinationDirectory = context.copyDestination();
    if (destinationDirectory.isEmpty()) {
        context.services().messages.ShowMessage(command_texts::NoCopyDirectory.toString(),
                                                MessageBoxService::OkStop);
        context.focusCopyDestination();
        return;
    }
    const int selected = context.selectedEntry();
    if (selected < 0)
        return;
    const QString name = context.entryName(selected);
    const QString source = JoinPath(context.browsedDirectory(), name);
    const QString destination = JoinPath(destinationDirectory, name);
    // A copy that could not be counted is not made: the log and the count keep telling the truth.
    const qint16 count = increment(context.OperationCount());

    // Asking whether to replace the file by itself would promise a copy that cannot be made.
    if (context.services().files.isSameFile(source, destination))
        throw PlatformError(PlatformError::Code::SameFile);
    if (context.services().files.exists(destination)) {
        const MessageBoxService::Answer answer = context.services().messages.ShowMessage(
            command_texts::OverwritePrompt.toString(), MessageBoxService::YesNoQuestion,
            command_texts::OverwriteTitle.toString());
        if (answer != MessageBoxService::Yes)
            return;
    }

    context.services().pointer.SetBusyPointer(PointerService::Hourglass);
    const bool copied = frmCopyProgress(name, &context.dialogOwner(), context.fontUnits())
                            .copy(context.services().files, source, destination);
    context.services().pointer.SetBusyPointer(PointerService::Default);
    if (!copied)
        return; // cancelled: nothing was changed, so nothing is counted or logged

    context.setOperationCount(count);
    context.appendLog(CopyLogEntry(count, name, destinationDirectory));

    // Past the last entry the selection stays on the copied file and FileIndex moves on anyway.
    context.setFileIndex(context.FileIndex() + 1);
    if (context.FileIndex() < context.entryCount())
        context.selectEntry(context.FileIndex());
}

void deleteSelectedFile(FileCommandContext& context)
{
    // The deleted entry's index comes from the selection, which FileIndex may have run past.
    const int deleted = context.selectedEntry();
    if (deleted < 0)
        return;
    FileService& files = context.services().files;
    PointerService& pointer = context.services().pointer;

    pointer.SetBusyPointer(PointerService::Hourglass);
    const QString name = context.entryName(deleted);
    const QString path = JoinPath(context.browsedDirectory(), name);
    const qint16 count = increment(context.OperationCount());

    bool madeWritable = false;
    if (files.attributes(path) & FileService::ReadOnly) {
        const MessageBoxService::Answer answer = context.services().messages.ShowMessage(
            command_texts::ReadOnlyPrompt.toString(), MessageBoxService::YesNoQuestion,
            command_texts::DeleteTitle.toString());
        if (answer != MessageBoxService::Yes) {
            pointer.SetBusyPointer(PointerService::Default);
            return;
        }
        files.setAttributes(path, FileService::Normal);
        madeWritable = true;
    }
    // A file that is not deleted stays as it was, its attribute too, however the delete ends.
    auto keepAttribute = qScopeGuard([&] {
        if (!madeWritable)
            return;
        try {
            files.setAttributes(path, FileService::ReadOnly);
        } catch (const PlatformError&) {
            // The delete's own outcome is what the user is told of.
        }
    });
    try {
        context.services().trash.moveToTrash(path);
    } catch (const TrashUnavailableError& error) {
        const MessageBoxService::Answer answer = context.services().messages.ShowMessage(
            command_texts::TrashUnavailablePrompt.toString() + error.message(),
            MessageBoxService::YesNoQuestion, command_texts::DeleteTitle.toString());
        if (answer != MessageBoxService::Yes) {
            pointer.SetBusyPointer(PointerService::Default);
            return;
        }
        files.removePermanently(path);
    }
    keepAttribute.dismiss();
    pointer.SetBusyPointer(PointerService::Default);

    context.setOperationCount(count);
    context.appendLog(DeleteLogEntry(count, name));

    context.rereadEntries();
    const int remaining = context.entryCount();
    if (remaining != 0) {
        // The entry that followed the deleted one, or the new last entry.
        context.setFileIndex(std::min(deleted, remaining - 1));
        context.selectEntry(context.FileIndex());
    } else {
        context.setCommandEnabled(FileCommandContext::Command::Copy, false);
        context.setCommandEnabled(FileCommandContext::Command::Delete, false);
        context.setCommandEnabled(FileCommandContext::Command::Wave, false);
    }
}

void renameSelectedFile(FileCommandContext& context)
{
    const int selected = context.selectedEntry();
    if (selected < 0)
        return;
    bool renamed = false;
    QString newName;
    {
        frmFileRename dialog(withTrailingSeparator(context.browsedDirectory()), context.entryName(selected),
                             context.fontUnits(), context.services(), &context.dialogOwner());
        renamed = dialog.exec() == QDialog::Accepted;
        newName = dialog.newFileName();
    }

    // The log line names the entry found again, whose name is the new name exactly as typed; a
    // name that took the file out of the directory is in no entry and is logged as typed too.
    // A rename that was done is logged even when the re-read then fails.
    const auto logRename = qScopeGuard([&] {
        if (renamed)
            context.appendLog(RenameLogEntry(context.OperationCount(), newName));
    });
    context.rereadEntries();
    int index = 0;
    while (index < context.entryCount() && context.entryName(index) != newName)
        ++index;
    context.setFileIndex(index);
    if (index < context.entryCount())
        context.selectEntry(index);
}

} // namespace

void CopyCommand(FileCommandContext& context)
{
    const QString source = selectedPath(context);
    if (!runCommand(context, [&] { copySelectedFile(context); }))
        dropIfGone(context, source);
}

void DeleteCommand(FileCommandContext& context)
{
    const QString path = selectedPath(context);
    if (!runCommand(context, [&] { deleteSelectedFile(context); }))
        dropIfGone(context, path);
}

void RenameCommand(FileCommandContext& context)
{
    runCommand(context, [&] { renameSelectedFile(context); });
}

} // namespace chimlark
