// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/spinbutton.h"

#include "widgets/accessibility.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QToolButton>

#include <utility>

namespace chimlark {

namespace {

// The arrows fill the control, so its focus frame is drawn by a widget above them.
class FocusFrame : public QWidget
{
public:
    explicit FocusFrame(QWidget* parent) : QWidget(parent)
    {
        // Clicks must fall through to the arrows, which this widget covers completely while it is
        // shown.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // Inset by 2 pixels on each side: a 20 by 30 control gets a 16 by 26 focus rectangle.
        option.rect = rect().adjusted(2, 2, -2, -2);
        option.backgroundColor = palette().color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
};

} // namespace

SpinButton::SpinButton(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)),
      m_focusFrame(new FocusFrame(this))
{
    installAccessibleRoles();
    hideFromAccessibility(*m_focusFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The arrows refuse focus, so the whole control is a single tab stop and key presses arrive at
    // keyPressEvent here.
    for (QToolButton* arrow : {m_up, m_down})
        arrow->setFocusPolicy(Qt::NoFocus);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, &SpinButton::SpinUp);
    connect(m_down, &QToolButton::clicked, this, &SpinButton::SpinDown);
    m_focusFrame->hide();
}

void SpinButton::setPositionSource(std::function<Position()> source)
{
    m_position = std::move(source);
    m_toldPosition = position();
}

void SpinButton::positionMayHaveChanged()
{
    const Position now = position();
    if (now == m_toldPosition)
        return;
    m_toldPosition = now;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, now.number);
        QAccessible::updateAccessibility(&event);
    }
}

void SpinButton::keyPressEvent(QKeyEvent* event)
{
    // Exact comparison: Up with Shift or Ctrl goes to the base class. The keypad flag is accepted
    // because arrow keys on the numeric pad carry it.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Up) {
            // Going through click() emits SpinUp by the same connection as the mouse, and does
            // nothing while the arrow is disabled.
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
    // Halving rounds down and the lower arrow takes the rest, so no row is left uncovered: height
    // 21 gives 10 and 11.
    const int upper = height() / 2;
    m_up->setGeometry(0, 0, width(), upper);
    m_down->setGeometry(0, upper, width(), height() - upper);
    m_focusFrame->setGeometry(rect());
}

void SpinButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_focusFrame->raise();
    m_focusFrame->show();
}

void SpinButton::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_focusFrame->hide();
}

} // namespace chimlark
