// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QMargins>

class QWidget;

namespace chimlark {

//! The decoration around a top-level window's client area (title bar and borders), in pixels.
//! On X11 the window manager's _NET_FRAME_EXTENTS, known before the window is mapped once
//! learnFrameExtents has asked for them; elsewhere what the platform reports.
QMargins frameExtents(const QWidget& window);

//! Creates the window's platform window and, on X11, asks the window manager what frame it will
//! give the window, without waiting for the answer: learnFrameExtents, called later, then finds it
//! there. The window's flags and size constraints must be final: the frame depends on them.
void requestFrameExtents(QWidget& window);

//! Creates the window's platform window and, on X11, asks the window manager what frame it will
//! give the window (_NET_REQUEST_FRAME_EXTENTS), waiting briefly for the answer, so that the window
//! can be sized and placed by its outer size before it is shown.
void learnFrameExtents(QWidget& window);

} // namespace chimlark
