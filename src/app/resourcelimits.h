// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>

namespace chimlark {

// Under very low limits Qt waits for ever instead of failing: a thread of its pool or of its D-Bus
// connection that cannot be started is waited for all the same, and a reply of the X server that
// carries a descriptor the process has no room for never arrives. The program looks first.

//! What the program cannot have to run at all, in a sentence for standard error: too few file
//! descriptors, or threads that cannot be started (memory, process limits). Empty when all is
//! there. A descriptor limit below its hard limit is raised first, as far as the program can use.
QString missingResources();

//! Makes the threads of Qt's global pool now and keeps them, so that painting (which converts
//! images on them and waits for each) never needs a thread made later. Needs the application
//! object. Empty when they are there, else why not.
QString reservePoolThreads();

} // namespace chimlark
