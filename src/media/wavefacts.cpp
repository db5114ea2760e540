// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "media/wavefacts.h"

#include "decoder/waveinfo.h"

namespace chimlark {

QStringList WaveFileFacts::describe(const QString& path)
{
    return {waveFormatSummary(path)};
}

} // namespace chimlark
