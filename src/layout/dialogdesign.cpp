// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "layout/dialogdesign.h"

#include "layout/screencentre.h"
#include "widgets/designtable.h"
#include "widgets/frameextents.h"

#include <QWidget>

namespace chimlark {

void nameDialogControls(QWidget& dialog, const DesignTable& design, const PlacedControls& controls)
{
    for (const auto& [control, name] : controls)
        control->setObjectName(name);
    design.applyTabOrder(dialog);
}

void layOutDialog(QWidget& dialog, const DesignTable& design, const PlacedControls& controls, FontUnits units,
                  const DialogLayout& layoutInUnits)
{
    design.apply(dialog, dialog.objectName());
    dialog.setFixedSize(dialog.size());
    for (const auto& [control, name] : controls)
        design.apply(*control, name);

    // The platform window exists from here, with the frame the window manager will give it, so that
    // the outer size and position include the frame before the window is shown.
    learnFrameExtents(dialog);
    if (units.width > 0 && units.height > 0)
        layoutInUnits(units, screenSizeTwips());
    else
        centreOnScreen(dialog, screenSizeTwips());
}

} // namespace chimlark
