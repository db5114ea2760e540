// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "app/displayplatform.h"

#include <QtGlobal>

namespace chimlark {

// Works out from four environment variables whether X11 should be tried first, and writes any
// answer back to QT_QPA_PLATFORM; the decision reads only its argument.
QByteArray displayPlatformFor(const DisplayEnvironment& environment)
{
    if (!environment.chosenPlatform.isEmpty() || environment.display.isEmpty())
        return {};
    // Either sign is enough: DISPLAY ":0" with session type "wayland" but no WAYLAND_DISPLAY still
    // gives "xcb;wayland".
    const bool wayland = !environment.waylandDisplay.isEmpty() || environment.sessionType == "wayland";
    return wayland ? QByteArrayLiteral("xcb;wayland") : QByteArray();
}

void chooseDisplayPlatform()
{
    const QByteArray platform = displayPlatformFor({
        .chosenPlatform = qgetenv("QT_QPA_PLATFORM"),
        .display = qgetenv("DISPLAY"),
        .waylandDisplay = qgetenv("WAYLAND_DISPLAY"),
        .sessionType = qgetenv("XDG_SESSION_TYPE"),
    });
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

} // namespace chimlark
