// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

namespace chimlark {

//! Gives the program's sound streams its name and icon in the desktop's sound mixer, and the role
//! of what it plays, instead of the name the toolkit makes up. The sound server's client library
//! reads them from the environment when the program first connects; what the user has set there
//! already stays. Call before any other thread runs: it changes the environment.
void nameSoundStreams();

} // namespace chimlark
