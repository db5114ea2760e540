// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <memory>

namespace chimlark {

class BeepService;
class FileFacts;
class SoundService;
class Trash;

//! What the media module offers the program: sound, the warning sound, the trash and a file's
//! facts, with the libraries behind them (libpulse, libsndfile, libcanberra, GIO). The services
//! are made on the GUI thread.
struct MediaModule
{
    std::unique_ptr<BeepService> (*makeBeep)();
    //! beep: not owned, must outlive the sound service.
    std::unique_ptr<SoundService> (*makeSound)(BeepService& beep);
    std::unique_ptr<Trash> (*makeTrash)();
    std::unique_ptr<FileFacts> (*makeFacts)();
};

} // namespace chimlark

//! The module's one entry point.
extern "C" const chimlark::MediaModule* chimlark_media_module();
