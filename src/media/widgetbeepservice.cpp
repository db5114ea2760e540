// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "media/widgetbeepservice.h"

#include <QApplication>

#include <canberra.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace chimlark {

struct WidgetBeepService::Player
{
    std::mutex mutex;
    std::condition_variable wake;
    bool pending = false;
    bool stopping = false;
    std::thread thread;

    void run()
    {
        ca_context* context = nullptr;
        if (ca_context_create(&context) == CA_SUCCESS) {
            ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Chimlark32", CA_PROP_APPLICATION_ID,
                                    "chimlark32", CA_PROP_APPLICATION_ICON_NAME, "chimlark32", nullptr);
            // Connecting now spares the first beep the wait.
            ca_context_open(context);
        }
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return pending || stopping; });
            if (stopping)
                break;
            // Beeps asked for while one is being started sound as one.
            pending = false;
            lock.unlock();
            const int result = context ? ca_context_play(context, 0, CA_PROP_EVENT_ID, "bell-window-system",
                                                         CA_PROP_EVENT_DESCRIPTION, "Warning",
                                                         CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr)
                                       : CA_ERROR_NOTAVAILABLE;
            // Event sounds the user turned off stay off.
            if (result != CA_SUCCESS && result != CA_ERROR_DISABLED)
                QMetaObject::invokeMethod(
                    qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
            lock.lock();
        }
        lock.unlock();
        if (context)
            ca_context_destroy(context);
    }
};

WidgetBeepService::WidgetBeepService() : m_player(std::make_unique<Player>())
{
    try {
        m_player->thread = std::thread([player = m_player.get()] { player->run(); });
    } catch (const std::system_error&) {
        // No thread to be had (memory, a limit): the beeps are the toolkit's own.
    }
}

WidgetBeepService::~WidgetBeepService()
{
    {
        std::lock_guard lock(m_player->mutex);
        m_player->stopping = true;
    }
    m_player->wake.notify_one();
    if (m_player->thread.joinable())
        m_player->thread.join();
}

void WidgetBeepService::beep()
{
    if (!m_player->thread.joinable()) {
        QApplication::beep();
        return;
    }
    {
        std::lock_guard lock(m_player->mutex);
        m_player->pending = true;
    }
    m_player->wake.notify_one();
}

} // namespace chimlark
