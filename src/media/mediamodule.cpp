// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "media/mediamodule.h"

#include "media/pulsesoundservice.h"
#include "media/trash.h"
#include "media/wavefacts.h"
#include "media/widgetbeepservice.h"

// Hands out one table of factory functions, each making a new service that the caller owns, so
// callers need not name the concrete classes.
extern "C" const chimlark::MediaModule* chimlark_media_module()
{
    using namespace chimlark;
    // Static, since its address is returned and must outlive the call; the lambdas must stay
    // captureless to convert to plain function pointers.
    static const MediaModule module{
        .makeBeep = []() -> std::unique_ptr<BeepService> { return std::make_unique<WidgetBeepService>(); },
        .makeSound = [](BeepService& beep) -> std::unique_ptr<SoundService> {
            return std::make_unique<PulseSoundService>(beep);
        },
        .makeTrash = []() -> std::unique_ptr<Trash> { return std::make_unique<GioTrash>(); },
        .makeFacts = []() -> std::unique_ptr<FileFacts> { return std::make_unique<WaveFileFacts>(); },
    };
    return &module;
}
