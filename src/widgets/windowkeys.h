// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace chimlark {

class CommandButton;

//! Gives a window the Default and Cancel buttons of the classic toolkit: Enter presses the button
//! that has the focus, or else the Default button; Escape presses the Cancel button wherever the
//! focus is. Widgets that take Enter themselves can be exempted.
class WindowKeys : public QObject
{
    Q_OBJECT
public:
    explicit WindowKeys(QWidget* window);

    void setDefaultButton(CommandButton* button) { m_default = button; }
    void setCancelButton(CommandButton* button) { m_cancel = button; }
    //! Enter on this widget is left to it (a directory list opens the entry).
    void exemptFromEnter(QWidget* widget) { m_enterExempt.append(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QWidget* target, int key);

    QWidget* m_window;
    QPointer<CommandButton> m_default;
    QPointer<CommandButton> m_cancel;
    QList<QPointer<QWidget>> m_enterExempt;
};

} // namespace chimlark
