// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace chimlark {

//! A saved coordinate in twips: a finite number, or nothing.
std::optional<double> parseSavedCoordinate(const QString& text);

//! The shortest decimal text of a coordinate, as a single-precision number.
QString formatSavedCoordinate(double twips);

//! Whether enough of a window at this frame rectangle (pixels) lies on one of the screens to be
//! seen and dragged: a strip along its top edge.
bool isReachable(const QRect& frame, const QList<QRect>& screens);

//! The geometries of the screens present now.
QList<QRect> screenGeometries();

} // namespace chimlark
