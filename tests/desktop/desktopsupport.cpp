// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "desktopsupport.h"

#include <QFile>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace chimlark::test {

namespace {

// The xcb library allocates its replies and events with malloc, so they have to go back through
// free; the default deleter of unique_ptr would use delete on them.
struct FreeDeleter
{
    void operator()(void* pointer) const { std::free(pointer); }
};
// A null Reply means the request failed, for instance because the window was gone. The callers
// pass nullptr for the error, so xcb drops its details and the null is all that can be tested.
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

// Display and screen come from the environment. xcb_connect returns an object even when it fails,
// and that object still has to be disconnected; afterwards a null m_connection stands for having
// no server.
XServer::XServer()
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

XServer::~XServer()
{
    // The requestor window exists only once clipboardText has made it, and it has to be destroyed
    // while the connection that owns it is still open.
    if (m_connection && m_requestor)
        xcb_destroy_window(m_connection, xcb_window_t(m_requestor));
    if (m_connection)
        xcb_disconnect(m_connection);
}

// Gives the window's rectangle with its frame, in root coordinates. It prefers the extents the
// window manager publishes and falls back to walking the window tree when they are absent or the
// client's geometry cannot be read.
std::optional<QRect> XServer::outerRect(unsigned long window)
{
    // The frame as the window manager says it draws it: the window it puts around the client may
    // reach further, with borders nobody sees (mutter's).
    const QByteArray extents = property(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    // Four 32-bit numbers make 16 bytes, in the order left, right, top, bottom, hence the indices
    // 0, 2, 1, 3 below. A client at (100,130) of 400x300 with extents 4, 4, 24, 4 gives (96,106)
    // of 408x328.
    if (extents.size() == 16) {
        if (const std::optional<QRect> client = clientRect(window)) {
            uint32_t frame[4];
            std::memcpy(frame, extents.constData(), sizeof frame);
            return client->adjusted(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]));
        }
    }
    // Up the tree to the child of the root: the window manager's frame, or the window itself.
    auto current = xcb_window_t(window);
    for (;;) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, current), nullptr));
        if (!tree)
            return std::nullopt;
        // The root itself has no parent, so the second test ends the loop when the walk was
        // started on the root.
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        current = tree->parent;
    }
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, current), nullptr));
    if (!geometry)
        return std::nullopt;
    // X gives the position of the border's outer corner but a size without the border, so the
    // border counts twice: 200x100 with a border of 1 is 202x102. The position is relative to the
    // parent, which is the root here, so it needs no translation.
    const int border = geometry->border_width;
    return QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
}

QRect XServer::screenRect()
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    return {0, 0, screen->width_in_pixels, screen->height_in_pixels};
}

// Finds the key that gives a keysym and whether Shift is needed for it. Key code 0 means none was
// found; real key codes start at 8, so it cannot be confused with one.
std::pair<unsigned char, bool> XServer::keyFor(unsigned keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    // Both ends are included: codes 8 to 255 make 248, which still fits the 8-bit count of the
    // request.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr));
    if (!mapping)
        return {0, false};
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    // The first two columns are the key alone and with Shift.
    for (int column = 0; column < std::min(perCode, 2); ++column) {
        for (int code = 0; code < count; ++code) {
            // The table holds perCode symbols for each key code in turn. With 7 per code, the
            // shifted symbol of the code at index 30 is at 30 * 7 + 1 = 211.
            if (symbols[code * perCode + column] == keysym)
                return {uint8_t(setup->min_keycode + code), column == 1};
        }
    }
    return {0, false};
}

// Presses the modifiers in the order given, taps the key while they are down, and releases them in
// reverse, as a hand would. All key codes are looked up before the first press, so no lookup falls
// between the events.
void XServer::tap(unsigned keysym, std::initializer_list<unsigned> modifiers)
{
    std::vector<uint8_t> held;
    for (unsigned modifier : modifiers)
        held.push_back(keycode(modifier));
    const uint8_t key = keycode(keysym);
    for (uint8_t code : held)
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto code = held.rbegin(); code != held.rend(); ++code)
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // The events only wait in the connection's buffer until it is flushed; no reply is awaited
    // here that would send them.
    xcb_flush(m_connection);
}

// Types the text one UTF-16 unit at a time, using its value as the keysym. The two agree for
// printable Latin-1: 'A' is 0x41, found in the Shift column. They differ for control characters,
// so a newline (0x0a) is not the Return key (0xff0d).
void XServer::type(const QString& text)
{
    constexpr unsigned shift = 0xffe1;
    for (const QChar character : text) {
        const auto [key, shifted] = keyFor(character.unicode());
        // A character without a key ends the program, as skipping it would leave the test going on
        // with different text.
        if (key == 0)
            qFatal("no key types %s", qPrintable(QString(character)));
        const uint8_t shiftKey = keycode(shift);
        if (shifted)
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, shiftKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        if (shifted)
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, shiftKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(m_connection);
}

// The 0 asks the server to create the atom if nobody has used the name yet, so XCB_ATOM_NONE comes
// back only when the request itself failed.
unsigned XServer::atom(const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : unsigned(XCB_ATOM_NONE);
}

// Reads a property as raw bytes; a type of 0 accepts any type. The length limit counts 32-bit
// units, so at most 256 KiB are returned and anything longer is cut. A property of another type
// than the one asked for gives an empty value, just like an absent one.
QByteArray XServer::property(unsigned long window, const char* name, unsigned type)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, xcb_window_t(window), atom(name),
                         type != 0 ? type : unsigned(XCB_GET_PROPERTY_TYPE_ANY), 0, 1 << 16),
        nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    // The length is in bytes already.
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

namespace {

// Splits a property value into 32-bit numbers; a rest of fewer than 4 bytes is ignored, so 10
// bytes give two. They are copied out as quint32 because unsigned long can be 64 bits wide, and
// memcpy needs no alignment.
QList<unsigned long> windowsIn(const QByteArray& value)
{
    QList<unsigned long> windows;
    for (qsizetype at = 0; at + 4 <= value.size(); at += 4) {
        quint32 window;
        std::memcpy(&window, value.constData() + at, 4);
        windows.append(window);
    }
    return windows;
}

} // namespace

// The list is kept by the window manager on the root window, so it is empty when none that
// maintains it is running.
QList<unsigned long> XServer::managedWindows()
{
    return windowsIn(property(screenRoot(), "_NET_CLIENT_LIST"));
}

// Finds the visible windows that bypass the window manager, such as menus and tooltips, in
// stacking order from the bottom up.
QList<unsigned long> XServer::unmanagedWindows()
{
    QList<unsigned long> windows;
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, screenRoot()), nullptr));
    if (!tree)
        return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr));
        // A window may be destroyed between the tree query and this one; its reply is then null
        // and it is left out.
        if (attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            windows.append(children[i]);
    }
    return windows;
}

// Unlike the two lists above, this one takes the root's children unfiltered: window manager frames
// and unmapped windows are included, and a framed client appears only through its frame.
QList<unsigned long> XServer::rootChildren()
{
    QList<unsigned long> windows;
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, screenRoot()), nullptr));
    if (!tree)
        return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        windows.append(children[i]);
    return windows;
}

// The first property is UTF-8 by definition and can hold any title; the older one is read as
// Latin-1 and serves only windows that lack the first.
QString XServer::title(unsigned long window)
{
    const QByteArray name = property(window, "_NET_WM_NAME");
    if (!name.isEmpty())
        return QString::fromUtf8(name);
    return QString::fromLatin1(property(window, "WM_NAME"));
}

// Returns 0 when the property is not set, which no real window has as its number.
unsigned long XServer::transientFor(unsigned long window)
{
    const QList<unsigned long> owner = windowsIn(property(window, "WM_TRANSIENT_FOR"));
    return owner.isEmpty() ? 0 : owner.first();
}

unsigned long XServer::clientLeader(unsigned long window)
{
    const QList<unsigned long> leader = windowsIn(property(window, "WM_CLIENT_LEADER"));
    return leader.isEmpty() ? 0 : leader.first();
}

qint64 XServer::processOf(unsigned long window)
{
    // A process number is stored as one 32-bit value just like a window, so the same splitting
    // serves; 0 means the window does not name its process.
    const QList<unsigned long> pid = windowsIn(property(window, "_NET_WM_PID"));
    return pid.isEmpty() ? 0 : qint64(pid.first());
}

bool XServer::isViewable(unsigned long window)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, xcb_window_t(window)), nullptr));
    // Viewable means that the window and all its ancestors are mapped. A client mapped inside an
    // unmapped frame does not count, while one covered by other windows does.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

unsigned long XServer::activeWindow()
{
    const QList<unsigned long> active = windowsIn(property(screenRoot(), "_NET_ACTIVE_WINDOW"));
    return active.isEmpty() ? 0 : active.first();
}

// This is the server's own view of the focus and can differ from the active window: it may be a
// child window or the special value 1 (the focus follows the pointer). 0 stands for no focus or a
// failed request.
unsigned long XServer::inputFocus()
{
    const Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return focus ? focus->focus : 0;
}

std::optional<QRect> XServer::clientRect(unsigned long window)
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, xcb_window_t(window)), nullptr));
    if (!geometry)
        return std::nullopt;
    // The geometry's own position is relative to the parent, which may be a frame, so the client's
    // corner is translated to the root. A client at (4,24) in a frame at (96,106) gives (100,130).
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, xcb_window_t(window), screenRoot(), 0, 0),
        nullptr));
    if (!origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// Reads the client area row by row from the top, each pixel as 0xRRGGBB. The size is set even if
// no pixels can be read, and is invalid if the window is gone; callers tell failure by the empty
// vector.
std::vector<unsigned> XServer::clientPixels(unsigned long window, QSize& size)
{
    const std::optional<QRect> client = clientRect(window);
    size = client ? client->size() : QSize();
    if (!client || client->isEmpty())
        return {};
    // The server refuses this for a window that is not viewable or lies partly off the screen, and
    // the reply is then null.
    const Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(m_connection,
                            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window), 0, 0,
                                          uint16_t(client->width()), uint16_t(client->height()), ~0U),
                            nullptr));
    // 24 and 32-bit depths hold a pixel in 32 bits, blue first.
    const int pixels = client->width() * client->height();
    if (!image || image->depth < 24 || xcb_get_image_data_length(image.get()) < pixels * 4)
        return {};
    const uint8_t* data = xcb_get_image_data(image.get());
    std::vector<unsigned> rgb(std::size_t(pixels), 0);
    // The fourth byte is left out as it may hold alpha or nothing meaningful: bytes 10, 20, 30, ff
    // (hexadecimal) become 0x302010. Rows need no padding at 32 bits a pixel, so one running index
    // covers the image.
    for (int i = 0; i < pixels; ++i)
        rgb[std::size_t(i)] =
            unsigned(data[4 * i]) | unsigned(data[4 * i + 1]) << 8 | unsigned(data[4 * i + 2]) << 16;
    return rgb;
}

void XServer::clearClipboard()
{
    xcb_set_selection_owner(m_connection, XCB_NONE, atom("CLIPBOARD"), XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

unsigned long XServer::clipboardOwner()
{
    const Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, atom("CLIPBOARD")), nullptr));
    return owner ? owner->owner : 0;
}

// Asks the clipboard's owner for its text and waits for the answer. The wait blocks the thread
// without running an event loop, so an owner served by this same thread cannot answer meanwhile.
// No value means a refusal or a timeout; an empty text is a value.
std::optional<QString> XServer::clipboardText(std::chrono::milliseconds timeout)
{
    if (m_requestor == 0) {
        // A window of this connection's own, never mapped, to receive the text on.
        m_requestor = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, xcb_window_t(m_requestor), screenRoot(), 0, 0,
                          1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    const unsigned into = atom("CHIMLARK_CLIPBOARD");
    xcb_convert_selection(m_connection, xcb_window_t(m_requestor), atom("CLIPBOARD"), atom("UTF8_STRING"),
                          into, XCB_CURRENT_TIME);
    // Polling only reads, so without this flush the request could stay in the buffer until the
    // deadline.
    xcb_flush(m_connection);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const Reply<xcb_generic_event_t> event(xcb_poll_for_event(m_connection));
        // The owner sends its answer through the server as a synthetic event, which sets the top
        // bit of the type: 31 arrives as 159, and the mask brings it back to 31.
        if (event && (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            // The owner answers with no property when it cannot give the text as UTF-8, and the
            // server does so when the clipboard has no owner.
            if (notify->property == XCB_ATOM_NONE)
                return std::nullopt;
            return QString::fromUtf8(property(m_requestor, "CHIMLARK_CLIPBOARD"));
        }
        // Events of other kinds are dropped without a pause; the deadline is looked at only when
        // the queue is empty, so even a timeout of 0 polls once.
        if (!event) {
            if (std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

QString XServer::pointerShape()
{
    // The extension answers only a client that said which version it speaks.
    const Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        m_connection,
        xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    if (!version)
        return {};
    const Reply<xcb_xfixes_get_cursor_image_and_name_reply_t> cursor(
        xcb_xfixes_get_cursor_image_and_name_reply(
            m_connection, xcb_xfixes_get_cursor_image_and_name(m_connection), nullptr));
    if (!cursor)
        return {};
    // The name lies inside the reply without a terminating zero, so its length is passed along. It
    // is empty for a cursor that was given no name.
    return QString::fromLatin1(xcb_xfixes_get_cursor_image_and_name_name(cursor.get()),
                               xcb_xfixes_get_cursor_image_and_name_name_length(cursor.get()));
}

// The protocol has no query for a grab, so this tries to take one: it fails while another client,
// such as an open menu, holds the keyboard. A successful grab is given back at once and flushed,
// or the probe itself would keep the keys from everyone else.
bool XServer::keyboardIsFree()
{
    const Reply<xcb_grab_keyboard_reply_t> grab(
        xcb_grab_keyboard_reply(m_connection,
                                xcb_grab_keyboard(m_connection, 0, screenRoot(), XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr));
    if (!grab || grab->status != XCB_GRAB_STATUS_SUCCESS)
        return false;
    xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    return true;
}

void XServer::moveTo(QPoint point)
{
    // The detail of 0 makes the coordinates absolute on the root rather than a distance from the
    // present position.
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screenRoot(),
                        int16_t(point.x()), int16_t(point.y()), 0);
    xcb_flush(m_connection);
}

bool XServer::framesTakeThePointer()
{
    // The variable names the window manager under test; any other name, or none, gives true.
    return qgetenv("CHIMLARK_TEST_WINDOW_MANAGER") != "mutter";
}

namespace {

// Sends a request in the form window managers expect: addressed to the root, with the masks a
// window manager listens under, while the message's window field names the window to act on. At
// most five values fit; those not given stay 0.
void sendToWindowManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                         xcb_atom_t type, std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

} // namespace

// This only asks: the window manager may move the window later or not at all, so callers have to
// wait for the new position.
void XServer::requestMove(unsigned long window, QPoint outerTopLeft)
{
    // Static gravity would place the client; north-west places the frame. X and Y given, from a
    // pager (source 2).
    constexpr uint32_t northWest = 1, xAndY = (1U << 8) | (1U << 9), fromPager = 2U << 12;
    sendToWindowManager(
        m_connection, xcb_window_t(screenRoot()), xcb_window_t(window), atom("_NET_MOVERESIZE_WINDOW"),
        {northWest | xAndY | fromPager, uint32_t(outerTopLeft.x()), uint32_t(outerTopLeft.y()), 0, 0});
}

void XServer::requestClose(unsigned long window)
{
    sendToWindowManager(m_connection, xcb_window_t(screenRoot()), xcb_window_t(window),
                        atom("_NET_CLOSE_WINDOW"), {XCB_CURRENT_TIME, 2, 0, 0, 0});
}

// Moves the pointer, then presses and releases, and returns once nobody holds the pointer any
// more. After two seconds it returns regardless, without telling the caller.
void XServer::click(QPoint point, unsigned button)
{
    moveTo(point);
    press(button);
    release(button);
    // A window manager that acts on a click holds the pointer until it passes the click on; keys
    // typed meanwhile would reach the window before the click does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!pointerIsFree() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Probes by taking the pointer and giving it back, as keyboardIsFree does for the keys. It also
// fails while a button held down in another client's window keeps the pointer with that client.
bool XServer::pointerIsFree()
{
    const Reply<xcb_grab_pointer_reply_t> grab(
        xcb_grab_pointer_reply(m_connection,
                               xcb_grab_pointer(m_connection, 0, screenRoot(), 0, XCB_GRAB_MODE_ASYNC,
                                                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                               nullptr));
    if (!grab || grab->status != XCB_GRAB_STATUS_SUCCESS)
        return false;
    xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    return true;
}

// The button stays down until release is called with the same number, so a drag is press, moveTo,
// release.
void XServer::press(unsigned button)
{
    xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_connection);
}

void XServer::release(unsigned button)
{
    xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    xcb_flush(m_connection);
}

// Takes the first screen, as screenRect does, so positions and the screen's size refer to the same
// root.
unsigned long XServer::screenRoot()
{
    return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

SinkMonitor::SinkMonitor() : m_path(qEnvironmentVariable("CHIMLARK_TEST_MONITOR")) {}

// The size is asked of the path without opening the file, so it is current at each call, and 0 if
// there is no file. Taken before an action, it serves as the starting point for the two methods
// below.
qint64 SinkMonitor::end() const
{
    QFile file(m_path);
    return file.size();
}

std::vector<float> SinkMonitor::leftChannel(qint64 from, qint64 to) const
{
    constexpr qint64 frameBytes = channels * 2;
    // Starting inside a frame would swap the channels or split a sample, so the start goes back to
    // a frame's beginning: with two channels a frame is 4 bytes, and 10 becomes 8.
    from -= from % frameBytes;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return {};
    // An end before the start reads nothing instead of passing a negative length, and an end
    // beyond the file stops at the file's end.
    const QByteArray bytes = file.read(std::max<qint64>(0, to - from));
    std::vector<float> left;
    for (qint64 at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        qint16 sample = 0;
        std::memcpy(&sample, bytes.constData() + at, sizeof sample);
        // The first sample of each frame is scaled to the range from -1 up to just under 1: 16384
        // gives 0.5 and -32768 gives -1.
        left.push_back(float(sample) / 32768.0f);
    }
    return left;
}

// Follows the file as it grows and returns the byte offset of the first frame in which any channel
// is louder than the threshold. No value means that the file could not be read or stayed quiet
// until the timeout.
std::optional<qint64> SinkMonitor::waitForSound(qint64 from, std::chrono::milliseconds timeout,
                                                int threshold) const
{
    constexpr qint64 frameBytes = channels * 2;
    from -= from % frameBytes;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    qint64 offset = from;
    QByteArray pending;
    for (;;) {
        pending += file.readAll();
        // The writer may be in the middle of a frame, so only whole frames are examined: of 10
        // bytes with two channels, 8 are looked at and 2 wait for the next round.
        const qint64 whole = pending.size() - pending.size() % frameBytes;
        const auto* samples = reinterpret_cast<const qint16*>(pending.constData());
        for (qint64 i = 0; i < whole / 2; ++i) {
            // Widening to int first matters for -32768, whose absolute value does not fit 16 bits.
            if (std::abs(int(samples[i])) > threshold)
                return offset + (i * 2) - (i * 2) % frameBytes;
        }
        // Both move by the same amount, so offset keeps naming the file position of the first byte
        // in pending and stays on a frame boundary.
        offset += whole;
        pending.remove(0, whole);
        // The deadline is checked after the scan, so what is already in the file is examined even
        // with a timeout of 0.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

} // namespace chimlark::test
