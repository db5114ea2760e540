// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QMargins>
#include <QPoint>
#include <QSize>

class QWidget;

namespace chimlark {

//! The decoration around a top-level window's client area (title bar and borders), in pixels.
//! On X11 the window manager's _NET_FRAME_EXTENTS, known before the window is mapped once
//! learnFrameExtents has asked for them; elsewhere what the platform reports.
QMargins frameExtents(const QWidget& window);

//! Where the window's client area stands on the screen, as the X server has it once the window is
//! shown; Qt's own idea of it may lag a move the window manager made (mutter's). Elsewhere, or
//! before the window is shown, what Qt says.
QPoint clientPosition(const QWidget& window);

//! The frame the layouts were drawn for, across and down, in pixels at 96 DPI: a fixed single
//! border of 3 px on each side under a 19 px caption.
inline constexpr QSize ReferenceFrameSize{6, 25};

//! How much of a window's outer size its frame takes when the window is sized: the frame, but no
//! more across or down than the reference frame (scaled to the screen's DPI). A bigger frame, such
//! as a tall title bar, then makes the window bigger by the difference instead of cutting the
//! client area, which the layout fills.
QSize sizingFrame(const QWidget& window, double dpi);

//! Creates the window's platform window and, on X11, asks the window manager what frame it will
//! give the window, without waiting for the answer: learnFrameExtents, called later, then finds it
//! there. The window's flags and size constraints must be final: the frame depends on them.
void requestFrameExtents(QWidget& window);

//! Creates the window's platform window and, on X11, asks the window manager what frame it will
//! give the window (_NET_REQUEST_FRAME_EXTENTS), waiting briefly for the answer, so that the window
//! can be sized and placed by its outer size before it is shown.
void learnFrameExtents(QWidget& window);

} // namespace chimlark
