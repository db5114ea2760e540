// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "services/filefacts.h"

namespace chimlark {

//! The facts the decoder reads from a sound file's header: its format, or that it is unplayable.
class WaveFileFacts : public FileFacts
{
public:
    FileDescription describe(const QString& path) override;
};

} // namespace chimlark
