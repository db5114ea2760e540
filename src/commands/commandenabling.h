// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

namespace chimlark {

class FileCommandContext;

//! Enables the commands that apply to the selected entry and takes FileIndex from it; with
//! nothing selected every file command and the step control go off. Copy is only ever turned on:
//! a destination equal to the browsed directory leaves it as it was.
void UpdateCommandsForSelection(FileCommandContext& context);

} // namespace chimlark
