// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "main_window/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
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

std::optional<QPoint> placeOnScreens(const QRect& frame, const QList<QRect>& areas)
{
    for (const QRect& area : areas) {
        if (area.contains(frame))
            return frame.topLeft();
    }
    std::optional<QPoint> best;
    qint64 bestDistance = 0;
    for (const QRect& area : areas) {
        if (!area.intersects(frame))
            continue;
        // Clamped to the far edge first, then to the near one, so that a frame larger than the
        // screen keeps its title bar and its left edge on it.
        const QPoint moved(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())),
                           std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
        const qint64 dx = moved.x() - frame.left();
        const qint64 dy = moved.y() - frame.top();
        const qint64 distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = moved;
            bestDistance = distance;
        }
    }
    return best;
}

QList<QRect> screenAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

bool windowsCanBePlaced()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace chimlark
