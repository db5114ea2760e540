// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QWidget>

#include <functional>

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

    //! Where the arrows step: the number of the current entry (from 1; 0 for none) and the count.
    struct Position
    {
        int number = 0;
        int count = 0;
        bool operator==(const Position&) const = default;
    };
    //! What assistive technology reads as the control's value, asked each time it is read.
    void setPositionSource(std::function<Position()> source);
    Position position() const { return m_position ? m_position() : Position{}; }
    //! Tells assistive technology of a new position, if it changed since the last call.
    void positionMayHaveChanged();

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
    std::function<Position()> m_position;
    Position m_toldPosition;
};

} // namespace chimlark
