// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

namespace chimlark {

//! A saved coordinate in twips: a finite number, or nothing.
std::optional<double> parseSavedCoordinate(const QString& text);

//! The shortest decimal text of a coordinate, as a single-precision number.
QString formatSavedCoordinate(double twips);

//! Where a window whose frame would stand at this rectangle (pixels) goes, given the screens'
//! available areas: where it is when the whole frame lies on one of them; else moved the least
//! distance that brings it wholly onto a screen it overlaps (its top left corner kept on that
//! screen where it is larger than the screen); nothing when it touches no screen.
std::optional<QPoint> placeOnScreens(const QRect& frame, const QList<QRect>& areas);

//! The available areas (panels left out) of the screens present now.
QList<QRect> screenAreas();

//! Whether the window system lets a program place its own windows (Wayland does not).
bool windowsCanBePlaced();

} // namespace chimlark
