// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QFont>
#include <QStringList>

namespace chimlark {

//! The Japanese Gothic face of the interface: the named font where it is installed, else the
//! proportional faces that stand in for it.
QStringList gothicFamilies();

//! The font of the main window's controls: the Gothic face at 9.75 point.
QFont controlFont();

//! The toolkit's default font, in the Gothic face: for the windows and message boxes that keep the
//! default size, so that their face is the main window's whatever the user's locale (the
//! default face of a Japanese locale can be a fixed-pitch one).
QFont defaultGothicFont();

//! The Gothic face at the given size, not bold, not italic.
QFont gothicFont(double pointSize);

} // namespace chimlark
