// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "desktopsupport.h"

#include <QFile>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace chimlark::test {

namespace {

struct FreeDeleter
{
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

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
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::optional<QRect> XServer::outerRect(unsigned long window)
{
    // Up the tree to the child of the root: the window manager's frame, or the window itself.
    auto current = xcb_window_t(window);
    for (;;) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, current), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        current = tree->parent;
    }
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, current), nullptr));
    if (!geometry)
        return std::nullopt;
    const int border = geometry->border_width;
    return QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
}

QRect XServer::screenRect()
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    return {0, 0, screen->width_in_pixels, screen->height_in_pixels};
}

unsigned char XServer::keycode(unsigned keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    for (int code = 0; code < count; ++code) {
        for (int column = 0; column < perCode; ++column) {
            if (symbols[code * perCode + column] == keysym)
                return uint8_t(setup->min_keycode + code);
        }
    }
    return 0;
}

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
    xcb_flush(m_connection);
}

SinkMonitor::SinkMonitor() : m_path(qEnvironmentVariable("CHIMLARK_TEST_MONITOR")) {}

qint64 SinkMonitor::end() const
{
    QFile file(m_path);
    return file.size();
}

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
        const qint64 whole = pending.size() - pending.size() % frameBytes;
        const auto* samples = reinterpret_cast<const qint16*>(pending.constData());
        for (qint64 i = 0; i < whole / 2; ++i) {
            if (std::abs(int(samples[i])) > threshold)
                return offset + (i * 2) - (i * 2) % frameBytes;
        }
        offset += whole;
        pending.remove(0, whole);
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

} // namespace chimlark::test
