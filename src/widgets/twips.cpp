// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/twips.h"

#include "widgets/frameextents.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace chimlark::twips {

namespace {

// Measures and places widgets in twips while Qt works in pixels. Every conversion goes through
// dpi(), which this override can replace. Getters read outerGeometry; the single-value setters go
// through moveOuter or resizeClient for windows, allowing for the frame so that outer values are
// what callers read and write.
double g_dpiOverride = 0;

QSize frameExtra(const QWidget& window)
{
    return sizingFrame(window, dpi());
}

// With a frame 4 wide at the left and 30 high at the top, outer (100, 100) puts the client area at
// (104, 130).
void moveOuter(QWidget& window, QPoint outer)
{
    const QMargins frame = frameExtents(window);
    // The client area's position: Qt's own frame-inclusive move knows the frame only once the
    // window is mapped.
    window.setGeometry(QRect(outer + QPoint(frame.left(), frame.top()), window.size()));
}

void resizeClient(QWidget& widget, int width, int height)
{
    // Subtracting the frame from a small outer size can go below zero.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Equal limits mark a fixed-size window; a plain resize would be held to the old size, so both
    // limits move together.
    if (widget.isWindow() && widget.minimumSize() == widget.maximumSize())
        widget.setFixedSize(width, height);
    else
        widget.resize(width, height);
}

} // namespace

double dpi()
{
    if (g_dpiOverride > 0)
        return g_dpiOverride;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInch();
    return 96.0;
}

void setDpiOverride(double value)
{
    g_dpiOverride = value;
}

int toPixels(double value)
{
    // At 96 DPI, 100 twips are 6.67 pixels, rounded to 7.
    return static_cast<int>(std::lround(value * dpi() / 1440.0));
}

double fromPixels(int pixels)
{
    // Not rounded, yet a round trip can differ: those 7 pixels read back as 105 twips.
    return pixels * 1440.0 / dpi();
}

QRect outerGeometry(const QWidget& window)
{
    if (!window.isWindow())
        return window.geometry();
    return window.geometry().marginsAdded(frameExtents(window));
}

double Top(const QWidget& widget)
{
    return fromPixels(outerGeometry(widget).y());
}

double Left(const QWidget& widget)
{
    return fromPixels(outerGeometry(widget).x());
}

double Width(const QWidget& widget)
{
    return fromPixels(outerGeometry(widget).width());
}

double Height(const QWidget& widget)
{
    return fromPixels(outerGeometry(widget).height());
}

void setTop(QWidget& widget, double value)
{
    // The other coordinate is passed back in pixels, so it gains no rounding error.
    if (widget.isWindow())
        moveOuter(widget, QPoint(outerGeometry(widget).x(), toPixels(value)));
    else
        widget.move(widget.x(), toPixels(value));
}

void setLeft(QWidget& widget, double value)
{
    if (widget.isWindow())
        moveOuter(widget, QPoint(toPixels(value), outerGeometry(widget).y()));
    else
        widget.move(toPixels(value), widget.y());
}

void setWidth(QWidget& widget, double value)
{
    // At 96 DPI, 3000 twips are 200 pixels; side borders totalling 8 leave a client width of 192.
    const int extra = widget.isWindow() ? frameExtra(widget).width() : 0;
    resizeClient(widget, toPixels(value) - extra, widget.height());
}

void setHeight(QWidget& widget, double value)
{
    const int extra = widget.isWindow() ? frameExtra(widget).height() : 0;
    resizeClient(widget, widget.width(), toPixels(value) - extra);
}

void setGeometry(QWidget& widget, double left, double top, double width, double height)
{
    widget.move(toPixels(left), toPixels(top));
    // No frame is subtracted here, unlike in setWidth and setHeight.
    resizeClient(widget, toPixels(width), toPixels(height));
}

} // namespace chimlark::twips
