// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "layout/layoutrules.h"

#include "widgets/twips.h"

#include <QWidget>

namespace chimlark::layout {

namespace {

// Builds layout values as nested closures and writes them to widgets in table order. The operators
// and property readers compute nothing when a table is made; they return an Expr to be evaluated
// later. applyRules picks each value with valueOf, evaluates it and hands it to write, so later
// values see the geometry that earlier writes left.
template <typename Op> Expr combine(const Expr& a, const Expr& b, Op op)
{
    Q_ASSERT(a.isSet() && b.isSet());
    // Operands are captured by copy because they are often temporaries that are gone before the
    // rule runs.
    return Expr([a, b, op] { return op(a(), b()); });
}

void write(QWidget& control, Property property, float value)
{
    switch (property) {
    case Property::Top:
        twips::setTop(control, value);
        break;
    case Property::Left:
        twips::setLeft(control, value);
        break;
    case Property::Width:
        twips::setWidth(control, value);
        break;
    case Property::Height:
        twips::setHeight(control, value);
        break;
    }
}

const Expr& valueOf(const Rule& rule, Property property)
{
    switch (property) {
    case Property::Top:
        return rule.top;
    case Property::Left:
        return rule.left;
    case Property::Width:
        return rule.width;
    case Property::Height:
        break;
    }
    return rule.height;
}

} // namespace

Expr::Expr(double constant) : m_compute([constant] { return constant; }) {}

Expr operator+(const Expr& a, const Expr& b)
{
    return combine(a, b, std::plus<>());
}

Expr operator-(const Expr& a, const Expr& b)
{
    return combine(a, b, std::minus<>());
}

Expr operator*(const Expr& a, const Expr& b)
{
    return combine(a, b, std::multiplies<>());
}

Expr operator/(const Expr& a, const Expr& b)
{
    return combine(a, b, std::divides<>());
}

Expr Top(const QWidget& control)
{
    // The control is captured by reference, so it must outlive the expression.
    return Expr([&control] { return twips::Top(control); });
}

Expr Left(const QWidget& control)
{
    return Expr([&control] { return twips::Left(control); });
}

Expr Width(const QWidget& control)
{
    return Expr([&control] { return twips::Width(control); });
}

Expr Height(const QWidget& control)
{
    return Expr([&control] { return twips::Height(control); });
}

void applyRules(std::span<const Rule> rules)
{
    for (const Rule& rule : rules) {
        for (Property property : rule.order) {
            // Evaluating one property at a time lets a row read its own earlier writes: a window
            // just set to 6720 wide centres on a 15000 wide screen at 4140.
            const Expr& value = valueOf(rule, property);
            // Calling an unset Expr would throw std::bad_function_call, so the property is skipped
            // and keeps its value.
            if (value.isSet())
                write(rule.control, property, static_cast<float>(value()));
        }
    }
}

} // namespace chimlark::layout
