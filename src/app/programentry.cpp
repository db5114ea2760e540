// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// The program's library: what the launcher opens and calls.
#include "app/application.h"

extern "C" __attribute__((visibility("default"))) int chimlark_run(int argc, char** argv)
{
    return chimlark::runApplication(argc, argv);
}
