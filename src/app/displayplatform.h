// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QByteArray>
#include <QString>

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

//! Around the making of the application object, which connects to the display: should the toolkit
//! give up for want of one, the program prints `message` alone on standard error and ends with
//! status 1, where the toolkit would abort. The toolkit's own words meanwhile are held back, and
//! passed on as usual once the guard goes with the display reached.
class DisplayConnectionGuard
{
public:
    explicit DisplayConnectionGuard(const QString& message);
    ~DisplayConnectionGuard();
    DisplayConnectionGuard(const DisplayConnectionGuard&) = delete;
    DisplayConnectionGuard& operator=(const DisplayConnectionGuard&) = delete;
};

} // namespace chimlark
