// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QList>

class QWidget;

namespace chimlark {

//! Puts the window's controls in this tab order. Controls that take no focus (frames, labels)
//! keep their place in the list: a frame's access key then focuses the next control after it.
//! Called before the window is first shown, it also gives the focus, on that showing, to the
//! first control that can take it (unless the window's code has set the focus itself).
void applyTabOrder(const QList<QWidget*>& controls);

} // namespace chimlark
