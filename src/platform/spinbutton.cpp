/*
 * Joins two arrow buttons in one widget that takes the focus itself. The Up and Down keys click
 * the buttons, so keyboard and mouse reach SpinUp and SpinDown by the same path.
 */
#include "spinbutton.h"

#include <QKeyEvent>
#include <QToolButton>

namespace chimlark {

SpinButton::SpinButton(QWidget* parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    setFocusPolicy(Qt::StrongFocus);
    for (QToolButton* arrow : {m_up, m_down})
        arrow->setFocusPolicy(Qt::NoFocus);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, &SpinButton::SpinUp);
    connect(m_down, &QToolButton::clicked, this, &SpinButton::SpinDown);
}

void SpinButton::keyPressEvent(QKeyEvent* event)
{
    // Arrows on the numeric keypad carry KeypadModifier; with Shift, Ctrl or Alt held, the key
    // goes on to QWidget.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Up) {
            m_up->click();
            return;
        }
        if (event->key() == Qt::Key_Down) {
            m_down->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void SpinButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A height of 21 gives 10 above and 11 below.
    const int upper = height() / 2;
    m_up->setGeometry(0, 0, width(), upper);
    m_down->setGeometry(0, upper, width(), height() - upper);
}

} // namespace chimlark
