// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "core/directoryscan.h"

#include <QString>

#include <functional>

class QWidget;

namespace chimlark {

//! Runs work on a worker thread while this thread keeps the windows repainting in a local event
//! loop, the user's input held off (InputBlocker, Escape ignored, `allowed` as there). Returns once
//! the work has finished, so the caller stays synchronous; rethrows what the work threw. The work
//! must not touch widgets.
void runInBackground(const std::function<void()>& work, QWidget* allowed = nullptr);

//! scanDirectory on a worker thread, the windows repainting, the hourglass shown and the user's
//! input held off until it returns (runInBackground). Small folders are read at once.
DirectoryListing scanDirectoryInBackground(const QString& directory, const NamePattern* files,
                                           bool subdirectories);

//! Runs work of the lists (reading or watching a folder) as scanDirectoryInBackground runs its
//! scan, whatever the folder's size.
void runDirectoryWork(const std::function<void()>& work);

//! Whether a scanDirectoryInBackground is under way: timers that fire meanwhile must not start
//! another load of the lists.
bool isLoadingDirectory();

} // namespace chimlark
