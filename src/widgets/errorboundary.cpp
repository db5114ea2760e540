// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/errorboundary.h"

#include "core/platformerror.h"
#include "services/messageboxservice.h"
#include "widgets/dirlistbox.h"
#include "widgets/widgettexts.h"

#include <exception>

namespace chimlark {

// Turns exceptions into message boxes: showingErrors does so for whatever work it is given,
// changeDrive for a drive selection, with a title of its own and for PlatformError alone.
// caughtErrorText rethrows the current exception to pick its text by type.
QString caughtErrorText()
{
    try {
        throw;
    } catch (const PlatformError& error) {
        return errorText(error);
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
}

bool showingErrors(MessageBoxService& messages, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception&) {
        // Must stay inside the catch block: with no exception being handled, the rethrow in
        // caughtErrorText would end the program.
        messages.ShowMessage(caughtErrorText(), MessageBoxService::OkOnly);
        return false;
    }
}

void changeDrive(DirListBox& directories, const QString& drive, MessageBoxService& messages)
{
    try {
        directories.setPathToDrive(drive);
    } catch (const PlatformError& error) {
        // The button pressed is not looked at, so neither answer tries the drive again.
        messages.ShowMessage(
            widget_texts::DriveChangeFailed.toString() + QLatin1Char('\r') + errorText(error),
            MessageBoxService::OkCancelExclamation, widget_texts::DriveChangeFailedTitle.toString());
    }
}

} // namespace chimlark
