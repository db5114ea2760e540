// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "core/soundformat.h"

#include <QString>

#include <optional>

namespace chimlark {

//! The format of a sound file at a glance, read from its header alone (nothing is decoded):
//! length, sample rate, sample kind and channels. None for a file that cannot be played (missing,
//! not a sound, an encoding that is not decoded). Never blocks on a FIFO.
std::optional<SoundFormat> waveFormat(const QString& path);

} // namespace chimlark
