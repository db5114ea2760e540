// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/inputblocker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWindow>

namespace chimlark {

InputBlocker::InputBlocker(std::function<void()> onEscape, QWidget* allowed)
    : m_onEscape(std::move(onEscape)), m_allowed(allowed)
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputBlocker::~InputBlocker()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlocker::isAllowed(QObject* watched) const
{
    if (!m_allowed)
        return false;
    if (watched->isWidgetType()) {
        const auto* widget = static_cast<QWidget*>(watched);
        return widget == m_allowed || m_allowed->isAncestorOf(widget);
    }
    // Real input reaches the window's QWindow first, which hands it on to the widget under the
    // pointer or with the focus; that widget is looked at again when it arrives there.
    if (watched->isWindowType()) {
        const QWidget* window = m_allowed->window();
        const QWindow* handle = window->windowHandle();
        return handle != nullptr && watched == static_cast<const QObject*>(handle);
    }
    return false;
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (isAllowed(watched))
            return false;
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_onEscape)
            m_onEscape();
        return true;
    case QEvent::ShortcutOverride:
        if (isAllowed(watched))
            return false;
        // Accepted, so that no shortcut fires and the key arrives here as a KeyPress.
        event->accept();
        return true;
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
        return !isAllowed(watched);
    default:
        return false;
    }
}

} // namespace chimlark
