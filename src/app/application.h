// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

namespace chimlark {

//! The whole program: the command line, the services, the main window and its event loop.
//! Returns the exit status.
int runApplication(int argc, char** argv);

} // namespace chimlark
