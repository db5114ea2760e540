#pragma once

#include <QSizeF>
#include <QtGlobal>

#include <functional>

namespace chimlark {

struct AppState;
class Label;

//! A glyph measurement in twips, to its nearest integer, halves to the even neighbour, as a 16-bit
//! unit. A value outside the 16-bit range fails with the toolkit's overflow error.
qint16 roundTwipsToUnit(double twips);

//! Reads the label's Width and Height, in twips.
using LabelMeasure = std::function<QSizeF(const Label& label)>;

//! The label's Width and Height in twips, as the toolkit reports them.
QSizeF labelSizeTwips(const Label& label);

//! Measures the reference glyph 愛 in the 12 point Gothic face with the hidden AutoSize label
//! lblCheckFontSize, and stores its rounded width and height as FontWidth and FontHeight. The label
//! is hidden before and after, and never shown. A measure outside the 16-bit range fails with the
//! overflow error and leaves both units as they were.
void MeasureFontUnits(Label& lblCheckFontSize, AppState& state);

//! The same, reading the label's size with \a measure (a test stands in its own figures).
void MeasureFontUnits(Label& lblCheckFontSize, AppState& state, const LabelMeasure& measure);

} // namespace chimlark
