// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

namespace chimlark {

struct FileCommandContext;

//! Enables the commands that apply to the selection of filWave and takes FileIndex from it; with
//! nothing selected every file command and the spin control go off. cmdCopy is only ever turned on:
//! a destination equal to the browsed directory leaves it as it was.
void UpdateCommandsForSelection(FileCommandContext& context);

} // namespace chimlark
