// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

class QString;
class QWidget;

namespace chimlark {

//! Makes the toolkit describe the program's controls to assistive technology as what they are: a
//! top-level window built on a plain widget is a frame, the spin control a spin button, and the
//! drive list is named by its accessible name rather than by the drive it shows. Each control
//! calls it when it is made; only the first call does anything.
void installAccessibleRoles();

//! Leaves a child of a frame window or of the spin control out of the accessible tree: a control
//! that is never shown, or one that only draws.
void hideFromAccessibility(QWidget& control);

//! Tells assistive technology the message once, as a notification of the control's window, which a
//! screen reader speaks wherever the focus is: a change to a control without the focus, a new line
//! in the log say, is not read otherwise. It is told once the event loop runs again.
void announce(QWidget& control, const QString& message);

} // namespace chimlark
