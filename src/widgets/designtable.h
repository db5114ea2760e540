// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace chimlark {

//! One control of a window as it was designed: its name, caption, place in twips and tab place.
struct ControlDesign
{
    QString objectName;
    QString caption;   //!< empty where the control has none
    QRect twips;       //!< left, top, width, height; a height of 0 keeps the toolkit's height
    int tabIndex = -1; //!< -1 for the window itself
};

//! The design of a window: its own row first (caption = title, place = client area), then its
//! controls.
class DesignTable
{
public:
    DesignTable(std::initializer_list<ControlDesign> rows) : m_rows(rows) {}

    const QList<ControlDesign>& rows() const { return m_rows; }
    //! The row of that name; a name the table lacks is a programming error and ends the program.
    const ControlDesign& row(const QString& objectName) const;
    QString caption(const QString& objectName) const { return row(objectName).caption; }

    //! Gives the control its row's name and place.
    void apply(QWidget& control, const QString& objectName) const;
    //! Puts the window's controls in the order of their tab places.
    void applyTabOrder(QWidget& window) const;

private:
    QList<ControlDesign> m_rows;
};

//! The window's child of that objectName; a name not found ends the program, naming it.
QWidget& controlNamed(const QWidget& window, const QString& objectName);

} // namespace chimlark
