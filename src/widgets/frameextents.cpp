// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/frameextents.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

namespace chimlark {

namespace {

struct FreeDeleter
{
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

//! The atoms this file uses, interned once per connection in one round trip.
struct Atoms
{
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
    xcb_atom_t requestFrameExtents = XCB_ATOM_NONE;
    xcb_atom_t supported = XCB_ATOM_NONE;
};

const Atoms& atomsOf(xcb_connection_t* connection)
{
    static xcb_connection_t* known = nullptr;
    static Atoms atoms;
    if (known == connection)
        return atoms;
    const auto intern = [connection](const char* name) {
        return xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    };
    const xcb_intern_atom_cookie_t cookies[] = {
        intern("_NET_FRAME_EXTENTS"), intern("_NET_REQUEST_FRAME_EXTENTS"), intern("_NET_SUPPORTED")};
    xcb_atom_t* targets[] = {&atoms.frameExtents, &atoms.requestFrameExtents, &atoms.supported};
    bool complete = true;
    for (std::size_t i = 0; i < std::size(cookies); ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        *targets[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        complete = complete && reply;
    }
    // A failed round trip is tried again next time.
    known = complete ? connection : nullptr;
    return atoms;
}

xcb_get_property_cookie_t askExtents(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms)
{
    return xcb_get_property(connection, 0, window, atoms.frameExtents, XCB_ATOM_CARDINAL, 0, 4);
}

//! _NET_FRAME_EXTENTS as left, right, top, bottom, when the window manager has set it.
std::optional<QMargins> extentsFrom(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return QMargins(int(value[0]), int(value[2]), int(value[1]), int(value[3]));
}

std::optional<QMargins> readExtents(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms)
{
    return extentsFrom(connection, askExtents(connection, window, atoms));
}

bool listsAtom(xcb_connection_t* connection, xcb_get_property_cookie_t cookie, xcb_atom_t wanted)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == wanted)
            return true;
    }
    return false;
}

//! Asks the window manager for the window's frame unless it has told already: whether an answer
//! is to be waited for.
bool requestExtents(xcb_connection_t* connection, xcb_window_t window)
{
    const Atoms& atoms = atomsOf(connection);
    // Both questions in one round trip.
    const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(connection, window);
    const xcb_get_property_cookie_t extents = askExtents(connection, window, atoms);
    const Reply<xcb_get_geometry_reply_t> geometryReply(
        xcb_get_geometry_reply(connection, geometry, nullptr));
    if (extentsFrom(connection, extents))
        return false;
    const xcb_window_t root = geometryReply ? geometryReply->root : xcb_window_t(XCB_WINDOW_NONE);
    if (root == XCB_WINDOW_NONE ||
        !listsAtom(connection, xcb_get_property(connection, 0, root, atoms.supported, XCB_ATOM_ATOM, 0, 4096),
                   atoms.requestFrameExtents))
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atoms.requestFrameExtents;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

QMargins scaled(const QWidget& window, QMargins device)
{
    const double ratio = window.devicePixelRatioF();
    if (ratio <= 0 || ratio == 1.0)
        return device;
    return {qRound(device.left() / ratio), qRound(device.top() / ratio), qRound(device.right() / ratio),
            qRound(device.bottom() / ratio)};
}

} // namespace

QMargins frameExtents(const QWidget& window)
{
    if (!window.isWindow())
        return {};
    const QWindow* handle = window.windowHandle();
    if (!handle || !handle->handle())
        return {};
    if (xcb_connection_t* connection = x11Connection()) {
        // Qt learns the frame only once the window is mapped; the property is there before.
        const auto extents = readExtents(connection, xcb_window_t(window.winId()), atomsOf(connection));
        if (extents)
            return scaled(window, *extents);
    }
    // No window manager on X11 (no frame at all), or a platform that knows the frame as soon as the
    // window exists (offscreen). On Wayland the compositor keeps the decoration to itself and
    // places the window where it likes; what Qt reports is all there is.
    return handle->frameMargins();
}

QPoint clientPosition(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    xcb_connection_t* connection = x11Connection();
    if (!window.isWindow() || !window.isVisible() || !handle || !handle->handle() || !connection)
        return window.geometry().topLeft();
    const auto id = xcb_window_t(window.winId());
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry)
        return window.geometry().topLeft();
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr));
    if (!origin)
        return window.geometry().topLeft();
    const double ratio = window.devicePixelRatioF() > 0 ? window.devicePixelRatioF() : 1.0;
    return {qRound(origin->dst_x / ratio), qRound(origin->dst_y / ratio)};
}

QSize sizingFrame(const QWidget& window, double dpi)
{
    const QMargins frame = frameExtents(window);
    const auto reference = [dpi](int pixels) { return int(std::lround(pixels * dpi / 96.0)); };
    return {std::min(frame.left() + frame.right(), reference(ReferenceFrameSize.width())),
            std::min(frame.top() + frame.bottom(), reference(ReferenceFrameSize.height()))};
}

void requestFrameExtents(QWidget& window)
{
    const auto id = xcb_window_t(window.winId());
    if (xcb_connection_t* connection = x11Connection())
        requestExtents(connection, id);
}

void learnFrameExtents(QWidget& window)
{
    const auto id = xcb_window_t(window.winId());
    xcb_connection_t* connection = x11Connection();
    if (!connection || !requestExtents(connection, id))
        return;
    // A window manager answers at once; one that says it would but does not costs a quarter second.
    const Atoms& atoms = atomsOf(connection);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (!readExtents(connection, id, atoms) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace chimlark
