// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/windowkeys.h"

#include "widgets/commandbutton.h"

#include <QApplication>
#include <QKeyEvent>

namespace chimlark {

// Installs itself on the application, so that it sees a key before the widget it is meant for, and
// acts only on Return, Enter and Escape in its own window. A ShortcutOverride is accepted but
// passed on; the KeyPress that follows goes to handleKey, which clicks a button. Its result
// decides whether the widget still gets the key: true consumes it.
WindowKeys::WindowKeys(QWidget* window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != m_window)
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    // The keypad's Enter carries KeypadModifier, so that flag must pass; with Ctrl, Alt or Meta
    // held the key is left alone.
    if (keyEvent->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key so that no shortcut takes it; the key press follows.
        event->accept();
        return false;
    }
    return handleKey(target, key);
}

bool WindowKeys::handleKey(QWidget* target, int key)
{
    if (key == Qt::Key_Escape) {
        if (m_cancel)
            m_cancel->clickFromKey();
        return true;
    }
    // Reached for Enter only. Children count too, as focus may lie inside the exempt widget; an
    // entry whose widget was deleted is null and skipped.
    for (const QPointer<QWidget>& exempt : std::as_const(m_enterExempt)) {
        if (exempt && (target == exempt || exempt->isAncestorOf(target)))
            return false;
    }
    QWidget* focus = QApplication::focusWidget();
    if (auto* button = qobject_cast<CommandButton*>(focus); button && button->window() == m_window) {
        button->clickFromKey();
        return true;
    }
    if (m_default)
        m_default->clickFromKey();
    // Enter is consumed even when no Default button is set.
    return true;
}

} // namespace chimlark
