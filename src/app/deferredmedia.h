// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "services/beepservice.h"
#include "services/filefacts.h"
#include "services/soundservice.h"
#include "services/trash.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace chimlark {

struct MediaModule;

//! Opens the media module, which lies beside the library holding this code: on a thread of its
//! own once asked to, or at once on the thread that first needs it.
class MediaLoader
{
public:
    static MediaLoader& instance();

    //! Starts opening the module on a thread of its own, which then hands it over by a queued call
    //! of settled on receiver's thread (the GUI thread), whether it opened or not; nothing is called
    //! once receiver is gone. Does nothing once the module is open or opening.
    void openInBackground(QObject* receiver, std::function<void()> settled);
    //! The module, opened now if no thread opens it, else once that thread is done. Null where it
    //! cannot be opened; the reason is printed once, on standard error.
    const MediaModule* module();
    //! Why the module could not be opened, in the system's words; empty while it is fine.
    QString failure();

private:
    MediaLoader() = default;
    struct State;
    State& state();
};

//! The warning sound of the media module, made the first time it is needed; the toolkit's beep
//! where the module cannot be opened.
class DeferredBeepService : public BeepService
{
public:
    void beep() override;
    //! Makes the real service now (it connects to the sound server), if the module is open.
    void prepare();

private:
    BeepService* real();
    std::unique_ptr<BeepService> m_real;
};

//! Playback by the media module, made the first time it is needed. Where the module cannot be
//! opened, every file is unplayable: play() beeps.
class DeferredSoundService : public SoundService
{
public:
    explicit DeferredSoundService(BeepService& beep) : m_beep(beep) {}

    void play(const QString& path) override;
    void stop() override;
    void prepare();

private:
    SoundService* real();
    BeepService& m_beep;
    std::unique_ptr<SoundService> m_real;
};

//! The media module's facts of a file, made the first time they are asked for. Where the module
//! cannot be opened, nothing is told of any file.
class DeferredFileFacts : public FileFacts
{
public:
    FileDescription describe(const QString& path) override;

private:
    std::unique_ptr<FileFacts> m_real;
};

//! The media module's trash, made the first time a file goes to it. Where the module cannot be
//! opened, every move fails (PlatformError::Code::TrashModuleMissing) and the file stays.
class DeferredTrash : public Trash
{
public:
    void moveToTrash(const QString& path) override;

private:
    std::unique_ptr<Trash> m_real;
};

} // namespace chimlark
