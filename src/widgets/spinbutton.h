// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QWidget>

class QToolButton;

namespace chimlark {

//! Two arrow buttons stacked, upper and lower. It takes the focus, shown by a focus frame over the
//! arrows; then Up and Down press the arrows.
class SpinButton : public QWidget
{
    Q_OBJECT
public:
    explicit SpinButton(QWidget* parent = nullptr);

    QToolButton* upperArrow() const { return m_up; }
    QToolButton* lowerArrow() const { return m_down; }

signals:
    void SpinUp();   //!< the upper arrow
    void SpinDown(); //!< the lower arrow

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
    QWidget* m_focusFrame;
};

} // namespace chimlark
