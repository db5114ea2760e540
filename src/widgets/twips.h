// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QRect>

class QWidget;

namespace chimlark::twips {

//! The logical DPI used for every conversion: the primary screen's, unless overridden (tests).
double dpi();
void setDpiOverride(double dpi); //!< 0 removes the override

//! pixels = twips x DPI / 1440, rounded to the nearest pixel.
int toPixels(double twips);
double fromPixels(int pixels);

//! Position and size of a control relative to its container, in twips. For a top-level window
//! these are its outer (frame) geometry; writing them keeps a fixed-size window fixed.
double Top(const QWidget& widget);
double Left(const QWidget& widget);
double Width(const QWidget& widget);
double Height(const QWidget& widget);
void setTop(QWidget& widget, double value);
void setLeft(QWidget& widget, double value);
void setWidth(QWidget& widget, double value);
void setHeight(QWidget& widget, double value);

//! The rectangle in pixels that Top, Left, Width and Height describe: for a top-level window its
//! frame, decoration included, known before the window is shown once its frame extents are.
QRect outerGeometry(const QWidget& widget);

//! Design-time geometry (left, top, width, height); for a window, its client area.
void setGeometry(QWidget& widget, double left, double top, double width, double height);

} // namespace chimlark::twips
