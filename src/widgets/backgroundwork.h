// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "core/directoryscan.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace chimlark {

// Jobs and their nested event loop.
//
// A job (a copy, a folder's scan, the watch of a big folder, a playback) runs off the GUI thread
// while this thread runs a nested event loop, so that the call that started it stays synchronous.
// The rule for what that loop delivers:
// - Run: painting, expose and resize, the job's own timers and progress, and the input of the
//   window the job allows (a copy's progress window; Escape, which stops a playback).
// - Discarded: the rest of the user's input (InputBlocker).
// - Held: folder changes, path changes, window-manager close requests, drops and termination
//   requests (the window's closing; a copy sees the request itself at once). They are delivered
//   once each, in the order they came, after the outermost job has ended, when control is back in
//   the event loop its caller was called from. Closes and drops are held by the job itself; the
//   others come in through whenNoJob.
// Nothing else that runs meanwhile may start a job or change what the lists show.

class InputBlocker;

//! While it lives, a job runs and the rule above holds: Escape calls onEscape, the window
//! `allowed` and its children still take their input.
class JobScope
{
public:
    explicit JobScope(std::function<void()> onEscape = {}, QWidget* allowed = nullptr);
    ~JobScope();
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

private:
    std::unique_ptr<InputBlocker> m_filter;
};

//! Whether a job runs now.
bool isJobRunning();

//! Runs action at once; while a job runs, or actions held for one wait still, it is held and
//! delivered after them as the rule says. Nothing is run once context is gone.
void whenNoJob(QObject* context, std::function<void()> action);
//! As whenNoJob, from the event loop's next turn at the earliest.
void postWhenNoJob(QObject* context, std::function<void()> action);

//! Runs work on a worker thread as a job (Escape ignored, `allowed` as in JobScope). Returns once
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

//! Whether a scanDirectoryInBackground or runDirectoryWork is under way.
bool isLoadingDirectory();

} // namespace chimlark
