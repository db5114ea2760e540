// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QSizeF>

class QWidget;

namespace chimlark {

//! The primary screen's size in twips (empty when there is no screen).
QSizeF screenSizeTwips();

//! Places the window in the middle of a screen of the given size in twips, by its outer size.
void centreOnScreen(QWidget& window, QSizeF screenTwips);

} // namespace chimlark
