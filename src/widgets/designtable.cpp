// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/designtable.h"

#include "widgets/taborder.h"
#include "widgets/twips.h"

#include <QWidget>

#include <algorithm>

namespace chimlark {

// Places a window's widgets from a table of designed rows. Both uses rest on the lookup by name:
// apply() names a control and sets its geometry in twips, and applyTabOrder() later finds the
// controls by those names. So each control with a tab place must have been given its name before
// the tab order is applied. A name missing from the table or the window ends the program.
const ControlDesign& DesignTable::row(const QString& objectName) const
{
    for (const ControlDesign& design : m_rows) {
        if (design.objectName == objectName)
            return design;
    }
    qFatal("no design row named %s", qPrintable(objectName));
}

void DesignTable::apply(QWidget& control, const QString& objectName) const
{
    const ControlDesign& design = row(objectName);
    control.setObjectName(design.objectName);
    const QRect& r = design.twips;
    if (r.height() == 0) {
        twips::setLeft(control, r.left());
        twips::setTop(control, r.top());
        twips::setWidth(control, r.width());
        return;
    }
    twips::setGeometry(control, r.left(), r.top(), r.width(), r.height());
}

void DesignTable::applyTabOrder(QWidget& window) const
{
    QList<const ControlDesign*> tabbed;
    for (const ControlDesign& design : m_rows) {
        if (design.tabIndex >= 0)
            tabbed.append(&design);
    }
    // Stable, so rows that share a tab place keep their table order: places 2, 0, 2 come out as 0,
    // then the two 2s as listed.
    std::stable_sort(tabbed.begin(), tabbed.end(), [](const ControlDesign* a, const ControlDesign* b) {
        return a->tabIndex < b->tabIndex;
    });
    QList<QWidget*> controls;
    for (const ControlDesign* design : tabbed)
        controls.append(&controlNamed(window, design->objectName));
    chimlark::applyTabOrder(controls);
}

QWidget& controlNamed(const QWidget& window, const QString& objectName)
{
    // findChild() searches descendants and not the window, so the window's own name is matched
    // first.
    if (window.objectName() == objectName)
        return const_cast<QWidget&>(window);
    auto* control = window.findChild<QWidget*>(objectName);
    if (!control)
        qFatal("no control named %s in %s", qPrintable(objectName), qPrintable(window.objectName()));
    return *control;
}

} // namespace chimlark
