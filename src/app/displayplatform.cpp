// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "app/displayplatform.h"

#include <QList>
#include <QMessageLogContext>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace chimlark {

namespace {

// A message kept for later. The category is copied, since the context it comes from need not
// outlive the handler's call.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

// Guards g_held, as Qt may call the message handler from several threads.
std::mutex g_heldLock;
QtMessageHandler g_previousHandler = nullptr;
QByteArray g_noDisplayMessage;
QList<HeldMessage> g_held;

void holdBack(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // The toolkit found no display it could use: it would abort next.
        std::fwrite(g_noDisplayMessage.constData(), 1, size_t(g_noDisplayMessage.size()), stderr);
        // _Exit flushes no streams and runs no destructors, so the flush comes first. The messages
        // held so far are dropped with the process.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    const std::lock_guard lock(g_heldLock);
    g_held.append({type, QByteArray(context.category ? context.category : ""), text});
}

} // namespace

// An empty result leaves the choice to Qt. With DISPLAY ":0" and WAYLAND_DISPLAY "wayland-0" the
// result is "xcb;wayland", which Qt tries from left to right; without DISPLAY it is empty.
QByteArray displayPlatformFor(const DisplayEnvironment& environment)
{
    if (!environment.chosenPlatform.isEmpty() || environment.display.isEmpty())
        return {};
    const bool wayland = !environment.waylandDisplay.isEmpty() || environment.sessionType == "wayland";
    return wayland ? QByteArrayLiteral("xcb;wayland") : QByteArray();
}

void chooseDisplayPlatform()
{
    const QByteArray platform = displayPlatformFor({
        .chosenPlatform = qgetenv("QT_QPA_PLATFORM"),
        .display = qgetenv("DISPLAY"),
        .waylandDisplay = qgetenv("WAYLAND_DISPLAY"),
        .sessionType = qgetenv("XDG_SESSION_TYPE"),
    });
    // Works only before the QApplication is made, which reads the variable in its constructor.
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

DisplayConnectionGuard::DisplayConnectionGuard(const QString& message)
{
    // Set before the handler is installed, because holdBack may need it from its first call.
    g_noDisplayMessage = (message + QLatin1Char('\n')).toLocal8Bit();
    g_previousHandler = qInstallMessageHandler(holdBack);
}

DisplayConnectionGuard::~DisplayConnectionGuard()
{
    // Restored before the replay, so that new messages go straight out instead of being held.
    qInstallMessageHandler(g_previousHandler);
    QList<HeldMessage> held;
    {
        const std::lock_guard lock(g_heldLock);
        // The lock covers only the swap and is free again while the previous handler runs.
        held.swap(g_held);
    }
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        g_previousHandler(message.type, context, message.text);
    }
}

} // namespace chimlark
