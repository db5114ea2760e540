// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/taborder.h"

#include "widgets/frame.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace chimlark {

namespace {

// Qt gives a window's first focus to the widget made first, and QWidget::setTabOrder cannot move
// a widget to the start of the chain; so the window's first showing focuses the first control.
class FirstFocus : public QObject
{
public:
    FirstFocus(QWidget* window, const QList<QWidget*>& controls) : QObject(window)
    {
        for (QWidget* control : controls)
            m_controls.append(control);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* window = static_cast<QWidget*>(watched);
        window->removeEventFilter(this);
        if (!window->focusWidget()) { // the window's own code may have chosen already
            for (const QPointer<QWidget>& control : std::as_const(m_controls)) {
                if (control && control->isEnabled() && control->isVisibleTo(window) &&
                    (control->focusPolicy() & Qt::TabFocus)) {
                    control->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
        }
        deleteLater();
        return false;
    }

private:
    QList<QPointer<QWidget>> m_controls;
};

} // namespace

void applyTabOrder(const QList<QWidget*>& controls)
{
    QWidget* previous = nullptr;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QWidget* control = controls.at(i);
        if (auto* frame = qobject_cast<Frame*>(control)) {
            QList<QWidget*> following = controls.mid(i + 1);
            following += controls.mid(0, i);
            frame->setFollowingControls(following);
        }
        if (control->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
    if (!controls.isEmpty() && !controls.first()->window()->isVisible())
        new FirstFocus(controls.first()->window(), controls);
}

} // namespace chimlark
