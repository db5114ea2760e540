// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QByteArray>

namespace chimlark {

//! What a desktop session offers the program, as its environment tells.
struct DisplayEnvironment
{
    QByteArray chosenPlatform; //!< QT_QPA_PLATFORM: the user's own choice
    QByteArray display;        //!< DISPLAY: an X server (XWayland on a Wayland desktop)
    QByteArray waylandDisplay; //!< WAYLAND_DISPLAY
    QByteArray sessionType;    //!< XDG_SESSION_TYPE
};

//! The toolkit platform to ask for: X11, with Wayland behind it should the X server not answer,
//! where a Wayland session also offers an X server and the user has chosen no platform, since
//! only on X11 does the window stand where it was saved. Empty otherwise: the toolkit's own
//! choice, which is X11 without Wayland and Wayland where it is alone.
QByteArray displayPlatformFor(const DisplayEnvironment& environment);

//! Sets QT_QPA_PLATFORM as displayPlatformFor says. Call before the application object is made.
void chooseDisplayPlatform();

} // namespace chimlark
