// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "app/deferredmedia.h"

#include "app/executablepath.h"
#include "core/logging.h"
#include "core/platformerror.h"
#include "media/mediamodule.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <future>
#include <link.h>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace chimlark {

namespace {

constexpr char ModuleFileName[] = "libchimlark32-media.so";

// Opens the media library at most once in a run, on a background thread or at the first need, and
// gets the beep, sound and trash functions from the module it exports. Requests go through
// MediaLoader::module(), which waits on one shared future, so that callers on different threads
// get the same answer, null after a failure. The deferred services build their real object on
// first use and do without it when there is no module, while moving to the trash throws. The
// loader's state is guarded by a mutex; the services' own pointers are not, so each service must
// be used from one thread at a time.
struct Opened
{
    const MediaModule* module = nullptr;
    std::string error;
};

Opened openModule()
{
    // Beside the library that holds this code, wherever the program was installed: never a path
    // that the environment or the working directory could change.
    Dl_info self{};
    link_map* object = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&openModule), &self, reinterpret_cast<void**>(&object),
                RTLD_DL_LINKMAP) == 0 ||
        object == nullptr)
        return {nullptr, "cannot tell where the program lies"};
    std::string path = object->l_name;
    // Linked into the executable itself (as in the tests), whose loader name is empty.
    if (path.empty() && (path = executablePath()).empty())
        return {nullptr, "cannot tell where the program lies (/proc/self/exe)"};
    path = path.substr(0, path.rfind('/')) + '/' + ModuleFileName;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return {nullptr, dlerror()};
    using Entry = const MediaModule* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, "chimlark_media_module"));
    if (entry == nullptr)
        return {nullptr, dlerror()};
    return {entry(), {}};
}

} // namespace

// Shared by all threads; the mutex guards both other fields.
struct MediaLoader::State
{
    std::mutex mutex;
    // Valid as soon as a load has been arranged, which may be long before it has finished.
    std::shared_future<Opened> opened;
    bool reported = false;
};

MediaLoader& MediaLoader::instance()
{
    static MediaLoader loader;
    return loader;
}

MediaLoader::State& MediaLoader::state()
{
    static State state;
    return state;
}

void MediaLoader::openInBackground(QObject* receiver, std::function<void()> settled)
{
    State& s = state();
    const std::lock_guard lock(s.mutex);
    if (s.opened.valid())
        return;
    auto promise = std::make_shared<std::promise<Opened>>();
    s.opened = promise->get_future().share();
    // The call is queued to an object that never goes, made on this thread: the thread may end
    // after the receiver, and even after the application.
    static auto* const handOver = new QObject;
    try {
        std::thread([promise, guard = QPointer<QObject>(receiver), settled = std::move(settled)] {
            promise->set_value(openModule());
            QMetaObject::invokeMethod(
                handOver,
                [guard, settled] {
                    if (guard)
                        settled();
                },
                Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error& error) {
        // No thread to be had: the module is opened by the first sound that needs it.
        qCWarning(chimlarkWindow, "media module not opened ahead: %s", error.what());
        s.opened = std::async(std::launch::deferred, openModule).share();
    }
}

const MediaModule* MediaLoader::module()
{
    State& s = state();
    std::shared_future<Opened> opened;
    {
        const std::lock_guard lock(s.mutex);
        // A deferred task starts no thread: openModule runs inside the first get(), on the
        // caller's thread, and other callers wait for it.
        if (!s.opened.valid())
            s.opened = std::async(std::launch::deferred, openModule).share();
        // Copied so that the wait in get() happens without the mutex, which would otherwise block
        // other callers for the whole load.
        opened = s.opened;
    }
    const Opened& result = opened.get();
    if (result.module == nullptr) {
        const std::lock_guard lock(s.mutex);
        if (!s.reported) {
            s.reported = true;
            std::fprintf(stderr, "chimlark32: no sound, warning sound or trash: %s\n", result.error.c_str());
        }
    }
    return result.module;
}

QString MediaLoader::failure()
{
    // Has to come before the lock, since module() takes the same mutex and would deadlock. Once it
    // returns, the future is ready and get() below cannot wait.
    module();
    const std::lock_guard lock(state().mutex);
    return QString::fromLocal8Bit(state().opened.get().error);
}

// After a failure m_real stays null and each call asks again, which is cheap because the loader
// keeps the result.
BeepService* DeferredBeepService::real()
{
    if (!m_real) {
        if (const MediaModule* module = MediaLoader::instance().module())
            m_real = module->makeBeep();
    }
    return m_real.get();
}

void DeferredBeepService::beep()
{
    if (BeepService* service = real())
        service->beep();
    else
        QApplication::beep();
}

void DeferredBeepService::prepare()
{
    real();
}

SoundService* DeferredSoundService::real()
{
    if (!m_real) {
        // The module's sound service receives the same m_beep that play() falls back on.
        if (const MediaModule* module = MediaLoader::instance().module())
            m_real = module->makeSound(m_beep);
    }
    return m_real.get();
}

void DeferredSoundService::play(const QString& path)
{
    // Without a module the user hears the warning beep instead of silence.
    if (SoundService* service = real())
        service->play(path);
    else
        m_beep.beep();
}

void DeferredSoundService::stop()
{
    // Nothing plays before the real service exists.
    if (m_real)
        m_real->stop();
}

void DeferredSoundService::prepare()
{
    real();
}

FileDescription DeferredFileFacts::describe(const QString& path)
{
    if (!m_real) {
        if (const MediaModule* module = MediaLoader::instance().module())
            m_real = module->makeFacts();
    }
    return m_real ? m_real->describe(path) : FileDescription();
}

void DeferredTrash::moveToTrash(const QString& path)
{
    if (!m_real) {
        if (const MediaModule* module = MediaLoader::instance().module())
            m_real = module->makeTrash();
    }
    // Not TrashUnavailableError: a delete for good is no answer to a program that lacks its part.
    // The loader's own words went to standard error.
    if (!m_real)
        throw PlatformError(PlatformError::Code::TrashModuleMissing, QString::fromLatin1(ModuleFileName));
    m_real->moveToTrash(path);
}

} // namespace chimlark
