/*
 * Chains the controls in list order, passing over those with NoFocus, and gives each Frame the
 * other controls.
 */
#include "taborder.h"

#include "frame.h"

#include <QWidget>

namespace chimlark {

void applyTabOrder(const QList<QWidget*>& controls)
{
    QWidget* previous = nullptr;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QWidget* control = controls.at(i);
        if (auto* frame = qobject_cast<Frame*>(control)) {
            // Wraps round: the frame at index 1 of four gets 2, 3, 0.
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
}

} // namespace chimlark
