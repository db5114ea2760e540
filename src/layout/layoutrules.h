// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <array>
#include <functional>
#include <span>

class QWidget;

namespace chimlark::layout {

//! One value of a layout rule, in twips. It is computed in double precision at the moment the rule
//! writes it, so that a rule reads what the controls report after the rules before it have run.
class Expr
{
public:
    //! A property the rule leaves alone.
    Expr() = default;
    //! A constant, such as a multiple of a font unit; implicit, so that the tables read like rules.
    Expr(double constant);
    explicit Expr(std::function<double()> compute) : m_compute(std::move(compute)) {}

    bool isSet() const { return bool(m_compute); }
    double operator()() const { return m_compute(); }

private:
    std::function<double()> m_compute;
};

Expr operator+(const Expr& a, const Expr& b);
Expr operator-(const Expr& a, const Expr& b);
Expr operator*(const Expr& a, const Expr& b);
Expr operator/(const Expr& a, const Expr& b);

//! A property of a control as it reports it when the value is computed (after the pixel rounding
//! of earlier writes). For a window, its outer geometry.
Expr Top(const QWidget& control);
Expr Left(const QWidget& control);
Expr Width(const QWidget& control);
Expr Height(const QWidget& control);

//! A property a rule does not set.
inline const Expr notSet{};

enum class Property
{
    Top,
    Left,
    Width,
    Height
};

using PropertyOrder = std::array<Property, 4>;
inline constexpr PropertyOrder topLeftWidthHeight{Property::Top, Property::Left, Property::Width,
                                                  Property::Height};
//! For windows: the size first, so that a centring position reads the new size.
inline constexpr PropertyOrder heightWidthTopLeft{Property::Height, Property::Width, Property::Top,
                                                  Property::Left};

//! One row of a layout: the control and its four properties, written in the given order.
struct Rule
{
    QWidget& control;
    Expr top;
    Expr left;
    Expr width;
    Expr height;
    PropertyOrder order = topLeftWidthHeight;
};

//! Applies the rules one after another, each property as it comes in its row's order, each value
//! stored as a single-precision number of twips.
void applyRules(std::span<const Rule> rules);

} // namespace chimlark::layout
