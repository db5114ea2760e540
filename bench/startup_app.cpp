// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// The real program, word for word (runApplication is what the launcher calls), with a probe that
// notes its first frame drawn: installed when the application object is made, from outside the program.
#include "app/application.h"
#include "startup_probe.h"

#include <QCoreApplication>

static void installProbe()
{
    startup_probe::install();
}
Q_COREAPP_STARTUP_FUNCTION(installProbe)

extern "C" __attribute__((visibility("default"))) int chimlark_run(int argc, char** argv)
{
    return chimlark::runApplication(argc, argv);
}
