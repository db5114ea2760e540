// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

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
    //! Types the text key by key, with Shift where the keyboard needs it (Latin-1 only).
    void type(const QString& text);

    // What a window manager and a user see of the windows on the screen.
    //! The windows the window manager manages, oldest first (_NET_CLIENT_LIST).
    QList<unsigned long> managedWindows();
    //! The mapped windows that bypass the window manager (menus, tooltips), children of the root.
    QList<unsigned long> unmanagedWindows();
    //! Every child of the root, mapped or not: a window as soon as its program has made it.
    QList<unsigned long> rootChildren();
    QString title(unsigned long window);
    unsigned long transientFor(unsigned long window);
    //! The window that stands for the program's group of windows (WM_CLIENT_LEADER).
    unsigned long clientLeader(unsigned long window);
    qint64 processOf(unsigned long window);
    bool isViewable(unsigned long window);
    unsigned long activeWindow();
    //! The window that gets the keyboard's input now.
    unsigned long inputFocus();
    //! The window's own area on the screen, its frame left out.
    std::optional<QRect> clientRect(unsigned long window);
    //! What the window's own area shows, as 0xRRGGBB a pixel, row by row; empty if unreadable.
    std::vector<unsigned> clientPixels(unsigned long window, QSize& size);

    //! The clipboard: emptied, its owner (0 for none), and its text as its owner gives it (nothing
    //! by the deadline).
    void clearClipboard();
    unsigned long clipboardOwner();
    std::optional<QString> clipboardText(std::chrono::milliseconds timeout);

    //! The name of the pointer's shape where it stands now ("left_ptr", "watch"...), as the cursor
    //! theme calls it; empty for a shape without a name.
    QString pointerShape();

    //! Whether no client holds the keyboard (a window manager moving a window does).
    bool keyboardIsFree();
    bool pointerIsFree();

    //! Moves the pointer to a point of the screen; clicks there; presses and releases a button.
    void moveTo(QPoint point);
    //! Whether the window manager takes XTest's pointer on its frames (title bars, close boxes).
    //! Mutter reads the pointer from its own compositor instead: there a user's move and close go
    //! through its requests below, as a taskbar's do.
    static bool framesTakeThePointer();
    //! Asks the window manager to move the window's frame to the point (_NET_MOVERESIZE_WINDOW).
    void requestMove(unsigned long window, QPoint outerTopLeft);
    //! Asks the window manager to close the window as its close box does (_NET_CLOSE_WINDOW).
    void requestClose(unsigned long window);
    void click(QPoint point, unsigned button = 1);
    void press(unsigned button = 1);
    void release(unsigned button = 1);

private:
    //! The key that makes the keysym, and whether Shift goes with it; 0 where none does.
    std::pair<unsigned char, bool> keyFor(unsigned keysym);
    unsigned char keycode(unsigned keysym) { return keyFor(keysym).first; }
    unsigned atom(const char* name);
    unsigned long screenRoot();
    QByteArray property(unsigned long window, const char* name, unsigned type = 0);

    xcb_connection_t* m_connection = nullptr;
    unsigned long m_requestor = 0;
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
    //! The left channel between the byte offsets, from -1 to 1.
    std::vector<float> leftChannel(qint64 from, qint64 to) const;

private:
    QString m_path;
};

} // namespace chimlark::test
