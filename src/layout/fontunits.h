// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QSizeF>
#include <QtGlobal>

#include <functional>

namespace chimlark {

class Label;

//! The width and height of the reference glyph in twips: the units the window layouts count in.
//! Zero where none was measured.
struct FontUnits
{
    qint16 width = 0;
    qint16 height = 0;
};

//! A glyph measurement in twips, to its nearest integer, halves to the even neighbour, as a 16-bit
//! unit. A value outside the 16-bit range fails with the toolkit's overflow error.
qint16 roundTwipsToUnit(double twips);

//! Reads the label's Width and Height, in twips.
using LabelMeasure = std::function<QSizeF(const Label& label)>;

//! The label's Width and Height in twips, as the toolkit reports them.
QSizeF labelSizeTwips(const Label& label);

//! Measures the reference glyph 愛 in the 12 point Gothic face with the hidden AutoSize label
//! lblCheckFontSize, and returns its rounded width and height. The label is hidden before and
//! after, and never shown. A measure outside the 16-bit range fails with the overflow error.
FontUnits MeasureFontUnits(Label& lblCheckFontSize);

//! The same, reading the label's size with \a measure (a test stands in its own figures).
FontUnits MeasureFontUnits(Label& lblCheckFontSize, const LabelMeasure& measure);

} // namespace chimlark
