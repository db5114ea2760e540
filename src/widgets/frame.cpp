// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/frame.h"

#include <QEvent>

namespace chimlark {

// Hands focus onward when the caption's access key fires: event() walks the list stored by
// setFollowingControls and focuses the first control still alive, enabled, visible and reachable
// by Tab.
Frame::Frame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Frame::setFollowingControls(const QList<QWidget*>& controls)
{
    m_following.clear();
    for (QWidget* control : controls)
        m_following.append(control);
}

QWidget* Frame::accessKeyTarget() const
{
    for (const QPointer<QWidget>& control : std::as_const(m_following)) {
        if (control && control->isEnabled() && control->isVisible() &&
            (control->focusPolicy() & Qt::TabFocus))
            return control;
    }
    return nullptr;
}

bool Frame::event(QEvent* e)
{
    if (e->type() == QEvent::Shortcut) {
        if (QWidget* control = accessKeyTarget())
            control->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return QGroupBox::event(e);
}

} // namespace chimlark
