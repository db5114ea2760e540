// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "layout/screencentre.h"

#include "widgets/twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace chimlark {

// Converts the primary screen's pixel size to twips and centres a window within whatever size the
// caller passes in.
QSizeF screenSizeTwips()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QSize pixels = screen->geometry().size();
    return {twips::fromPixels(pixels.width()), twips::fromPixels(pixels.height())};
}

void centreOnScreen(QWidget& window, QSizeF screenTwips)
{
    // Half the leftover space goes above; a window taller than the screen gets a negative top,
    // 8000 - 9000 giving -500.
    twips::setTop(window, (screenTwips.height() - twips::Height(window)) / 2);
    twips::setLeft(window, (screenTwips.width() - twips::Width(window)) / 2);
}

} // namespace chimlark
