// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <charconv>
#include <cmath>

namespace chimlark {

std::optional<double> parseSavedCoordinate(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString formatSavedCoordinate(double twips)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(twips));
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

bool isReachable(const QRect& frame, const QList<QRect>& screens)
{
    // The title bar: the top strip of the window, which the user needs to move it.
    const QRect titleStrip(frame.left(), frame.top(), std::max(frame.width(), 1),
                           std::min(std::max(frame.height(), 1), 24));
    const int wantedWidth = std::min(titleStrip.width(), 64);
    for (const QRect& screen : screens) {
        const QRect visible = titleStrip.intersected(screen);
        if (visible.width() >= wantedWidth && visible.height() >= std::min(titleStrip.height(), 8))
            return true;
    }
    return false;
}

QList<QRect> screenGeometries()
{
    QList<QRect> geometries;
    for (const QScreen* screen : QGuiApplication::screens())
        geometries.append(screen->geometry());
    return geometries;
}

} // namespace chimlark
