// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "layout/fontunits.h"

#include "core/platformerror.h"
#include "core/qint16math.h"
#include "widgets/fonts.h"
#include "widgets/label.h"
#include "widgets/twips.h"

#include <climits>
#include <cmath>

namespace chimlark {

// Turns the size of one reference glyph into the 16-bit units that layouts multiply. The label is
// given its font and caption, a measuring function reads its size in twips, and each side is
// rounded here, where an overflow throws and so leaves the caller without units.
qint16 roundTwipsToUnit(double value)
{
    // Written out rather than left to the floating-point rounding mode of the moment.
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    // A half moves up only from an odd floor: 2.5 stays 2, 3.5 becomes 4, and -2.5, with floor -3,
    // becomes -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1.0;
    // Negated so that NaN, which fails every comparison, also throws; the cast below is undefined
    // outside int's range.
    if (!(rounded >= double(INT_MIN) && rounded <= double(INT_MAX)))
        throw toolkit_errors::overflow();
    return checkedInt16(static_cast<int>(rounded));
}

QSizeF labelSizeTwips(const Label& label)
{
    return {twips::Width(label), twips::Height(label)};
}

FontUnits MeasureFontUnits(Label& lblCheckFontSize)
{
    return MeasureFontUnits(lblCheckFontSize, labelSizeTwips);
}

FontUnits MeasureFontUnits(Label& lblCheckFontSize, const LabelMeasure& measure)
{
    lblCheckFontSize.hide();
    lblCheckFontSize.setLabelFont(gothicFont(12));
    lblCheckFontSize.setCaption(QStringLiteral("愛"));
    // Read only after font and caption are set, because an AutoSize label takes its size from
    // them.
    const QSizeF glyph = measure(lblCheckFontSize);
    const FontUnits units{.width = roundTwipsToUnit(glyph.width()),
                          .height = roundTwipsToUnit(glyph.height())};
    lblCheckFontSize.hide();
    return units;
}

} // namespace chimlark
