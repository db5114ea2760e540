// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "layout/fontunits.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <utility>

class QWidget;

namespace chimlark {

class DesignTable;

//! The controls of a dialog that its design table places, each with its name in the table.
using PlacedControls = QList<std::pair<QWidget*, QString>>;

//! Arranges a dialog in measured font units on a screen of the given size in twips.
using DialogLayout = std::function<void(FontUnits units, QSizeF screenTwips)>;

//! Gives each placed control its name and puts the dialog's controls in their tab order.
void nameDialogControls(QWidget& dialog, const DesignTable& design, const PlacedControls& controls);

//! Gives the dialog its design-time geometry (the window, at a size it keeps, then each placed
//! control) and learns the frame the window manager will give it; then arranges it with
//! layoutInUnits where the font units were measured, else centres it on the screen.
void layOutDialog(QWidget& dialog, const DesignTable& design, const PlacedControls& controls, FontUnits units,
                  const DialogLayout& layoutInUnits);

} // namespace chimlark
