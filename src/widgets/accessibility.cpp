// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/accessibility.h"

#include "widgets/drivelistbox.h"
#include "widgets/frame.h"
#include "widgets/spinbutton.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeySequence>
#include <QTimer>

namespace chimlark {

namespace {

const char* const HiddenProperty = "chimlarkHiddenFromAccessibility";
// A window's notification, a plain object named so, its message in a property.
const char* const AnnouncementName = "chimlarkAnnouncement";
const char* const MessageProperty = "chimlarkMessage";

bool isAnnouncement(const QObject* object)
{
    return object && !object->isWidgetType() && object->objectName() == QLatin1String(AnnouncementName);
}

//! The notification that announce shows: named by its message, so that a screen reader says
//! "notification" and the message.
class AnnouncementAccessible : public QAccessibleObject
{
public:
    explicit AnnouncementAccessible(QObject* announcement) : QAccessibleObject(announcement) {}

    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? object()->property(MessageProperty).toString() : QString();
    }
    QAccessible::State state() const override { return {}; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

bool isHidden(const QAccessibleInterface* child)
{
    return child && child->object() && child->object()->property(HiddenProperty).toBool();
}

//! The key that focuses a control without a caption: its frame's, where that lands on it. (The
//! toolkit's own gives every control in a frame the frame's key, which focuses only one of them.)
QString accessKey(const QWidget* control)
{
    const auto* frame = qobject_cast<const Frame*>(control->parentWidget());
    if (!frame || frame->accessKeyTarget() != control)
        return {};
    return QKeySequence::mnemonic(frame->title()).toString();
}

//! A control of the program with the role given, whose children are its own less those hidden
//! on purpose: a window built on a plain widget (a frame), the spin control.
class ControlAccessible : public QAccessibleWidget
{
public:
    ControlAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Accelerator)
            return widget()->isWindow() ? QString() : accessKey(widget());
        return QAccessibleWidget::text(t);
    }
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
        for (QObject* object : widget()->children()) {
            if (isAnnouncement(object))
                children.append(QAccessible::queryAccessibleInterface(object));
        }
        return children;
    }
};

//! The spin control, its value the number of the current file, from 1 up to the count.
class SpinAccessible : public ControlAccessible, public QAccessibleValueInterface
{
public:
    explicit SpinAccessible(SpinButton* spin) : ControlAccessible(spin, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return ControlAccessible::interface_cast(type);
    }
    QVariant currentValue() const override { return spin()->position().number; }
    // The arrows choose the file; a value written from outside would only be out of step.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return spin()->position().count; }
    QVariant minimumValue() const override { return spin()->position().count > 0 ? 1 : 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    SpinButton* spin() const { return static_cast<SpinButton*>(widget()); }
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
        if (t == QAccessible::Accelerator)
            return accessKey(widget());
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
    if (isAnnouncement(object) && className == QLatin1String(object->metaObject()->className()))
        return new AnnouncementAccessible(object);
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QMetaObject* meta = widget->metaObject();
    // Asked once per class up the hierarchy: answer for the object's own class only.
    if (className != QLatin1String(meta->className()))
        return nullptr;
    if (auto* spin = qobject_cast<SpinButton*>(widget))
        return new SpinAccessible(spin);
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

void announce(QWidget& control, const QString& message)
{
    if (!QAccessible::isActive())
        return;
    // Once the command under way has returned: a screen reader cuts off what it is saying to name
    // a newly focused or selected entry, and the message is what the user waits for.
    QTimer::singleShot(0, control.window(), [window = control.window(), message] {
        QObject* announcement = nullptr;
        for (QObject* child : window->children()) {
            if (isAnnouncement(child))
                announcement = child;
        }
        if (!announcement) {
            announcement = new QObject(window);
            announcement->setObjectName(QLatin1String(AnnouncementName));
            QAccessibleEvent created(announcement, QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&created);
        }
        announcement->setProperty(MessageProperty, message);
        QAccessibleEvent named(announcement, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
        // A notification is spoken as it shows.
        QAccessibleEvent shown(announcement, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    });
}

} // namespace chimlark
