// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <chrono>
#include <optional>

struct xcb_connection_t;

namespace chimlark::test {

//! A connection of its own to the X server of $DISPLAY: what the server says of a window, and keys
//! typed through XTest as a keyboard would.
class XServer
{
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool isOpen() const { return m_connection != nullptr; }
    //! The rectangle the window covers on the screen, its window manager's frame included.
    std::optional<QRect> outerRect(unsigned long window);
    QRect screenRect();
    //! Presses and releases a key (an X keysym), with modifiers held (keysyms too); flushed at once.
    void tap(unsigned keysym, std::initializer_list<unsigned> modifiers = {});

private:
    unsigned char keycode(unsigned keysym);

    xcb_connection_t* m_connection = nullptr;
};

//! Everything the test sink plays ($CHIMLARK_TEST_MONITOR: s16le, 48000 Hz, 2 channels).
class SinkMonitor
{
public:
    static constexpr int rate = 48000;
    static constexpr int channels = 2;

    SinkMonitor();
    bool isOpen() const { return !m_path.isEmpty(); }
    //! Where the recording ends now, in bytes.
    qint64 end() const;
    //! Waits until a sample past the given byte offset is louder than the threshold; the offset of
    //! the first such frame, or nothing by the deadline. Polls every half millisecond.
    std::optional<qint64> waitForSound(qint64 from, std::chrono::milliseconds timeout,
                                       int threshold = 2000) const;

private:
    QString m_path;
};

} // namespace chimlark::test
