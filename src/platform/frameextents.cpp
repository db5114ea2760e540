#include "frameextents.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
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

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

//! _NET_FRAME_EXTENTS as left, right, top, bottom, when the window manager has set it.
std::optional<QMargins> readExtents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return QMargins(int(value[0]), int(value[2]), int(value[1]), int(value[3]));
}

bool supportedByWindowManager(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t wanted)
{
    const xcb_atom_t supported = atom(connection, "_NET_SUPPORTED");
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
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
        const auto extents =
            readExtents(connection, xcb_window_t(window.winId()), atom(connection, "_NET_FRAME_EXTENTS"));
        if (extents)
            return scaled(window, *extents);
    }
    // No window manager on X11 (no frame at all), or a platform that knows the frame as soon as the
    // window exists (offscreen). On Wayland the compositor keeps the decoration to itself and
    // places the window where it likes; what Qt reports is all there is.
    return handle->frameMargins();
}

void learnFrameExtents(QWidget& window)
{
    const auto id = xcb_window_t(window.winId());
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    if (readExtents(connection, id, extents))
        return;
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_window_t root = rootOf(connection, id);
    if (root == XCB_WINDOW_NONE || !supportedByWindowManager(connection, root, request))
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // A window manager answers at once; one that says it would but does not costs a quarter second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (!readExtents(connection, id, extents) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace chimlark
