// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/fonts.h"

#include <QApplication>

namespace chimlark {

// Order is preference: Qt tries each family in turn, so the later ones are fallbacks.
QStringList gothicFamilies()
{
    return {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
            QStringLiteral("Noto Sans CJK JP")};
}

QFont gothicFont(double pointSize)
{
    QFont font;
    font.setFamilies(gothicFamilies());
    font.setPointSizeF(pointSize);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

QFont defaultGothicFont()
{
    // Copying the application's font keeps its size, weight and slant; only the families are
    // replaced.
    QFont font = QApplication::font();
    font.setFamilies(gothicFamilies());
    return font;
}

QFont controlFont()
{
    // 13 pixels at 96 dpi: 9.75 * 96 / 72.
    return gothicFont(9.75);
}

} // namespace chimlark
