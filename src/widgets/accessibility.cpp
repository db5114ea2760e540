// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/accessibility.h"

#include "widgets/drivelistbox.h"
#include "widgets/spinbutton.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

namespace chimlark {

namespace {

const char* const HiddenProperty = "chimlarkHiddenFromAccessibility";

bool isHidden(const QAccessibleInterface* child)
{
    return child && child->object() && child->object()->property(HiddenProperty).toBool();
}

//! A control of the program with the role given, whose children are its own less those hidden
//! on purpose: a window built on a plain widget (a frame), the spin control.
class ControlAccessible : public QAccessibleWidget
{
public:
    ControlAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return int(shownChildren().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> children = shownChildren();
        return index >= 0 && index < children.size() ? children.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(shownChildren().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    QList<QAccessibleInterface*> shownChildren() const
    {
        QList<QAccessibleInterface*> children;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* child = QAccessibleWidget::child(i);
            if (child && !isHidden(child))
                children.append(child);
        }
        return children;
    }
};

//! The drive list: named by its accessible name, its value the drive shown, its child the list
//! that drops down. (The toolkit's own names it by the drive, which tells nothing of what it is.)
class DriveListAccessible : public QAccessibleWidget
{
public:
    explicit DriveListAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return list()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == list()->view() ? 0 : -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = list()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == showMenuAction() || name == pressAction()) {
            if (list()->view()->isVisible())
                list()->hidePopup();
            else
                list()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* programAccessible(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QMetaObject* meta = widget->metaObject();
    // Asked once per class up the hierarchy: answer for the object's own class only.
    if (className != QLatin1String(meta->className()))
        return nullptr;
    if (qobject_cast<SpinButton*>(widget))
        return new ControlAccessible(widget, QAccessible::SpinBox);
    if (auto* drives = qobject_cast<DriveListBox*>(widget))
        return new DriveListAccessible(drives);
    if (widget->isWindow() && meta->superClass() == &QWidget::staticMetaObject)
        return new ControlAccessible(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

void installAccessibleRoles()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(programAccessible);
}

void hideFromAccessibility(QWidget& control)
{
    control.setProperty(HiddenProperty, true);
}

} // namespace chimlark
