// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/commandbutton.h"

#include <QPointer>
#include <QShortcutEvent>
#include <QTimer>

namespace chimlark {

namespace {

// As long as Qt's own animated press.
constexpr int pressShownMs = 100;

} // namespace

CommandButton::CommandButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

void CommandButton::clickFromKey()
{
    if (!isEnabled() || !isVisible())
        return;
    QPointer<CommandButton> self(this);
    // The click comes first: the stock button animates the press and clicks only when it ends.
    click();
    if (!self || !self->isEnabled() || !self->isVisible())
        return;
    self->setDown(true);
    QTimer::singleShot(pressShownMs, self, [self] {
        if (self)
            self->setDown(false);
    });
}

bool CommandButton::event(QEvent* event)
{
    // An access key that more than one button shares only moves the focus, as the stock button does.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        clickFromKey();
        return true;
    }
    return QPushButton::event(event);
}

} // namespace chimlark
