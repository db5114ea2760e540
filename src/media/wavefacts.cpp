// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "media/wavefacts.h"

#include "decoder/waveinfo.h"

namespace chimlark {

FileDescription WaveFileFacts::describe(const QString& path)
{
    return {.known = true, .format = waveFormat(path)};
}

} // namespace chimlark
