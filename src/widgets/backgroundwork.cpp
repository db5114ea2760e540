// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/backgroundwork.h"

#include "core/logging.h"
#include "widgets/inputblocker.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <deque>
#include <exception>
#include <system_error>
#include <thread>

namespace chimlark {

namespace {

std::atomic<int> g_loading{0};

// The GUI thread's alone.
int g_jobs = 0;
struct Held
{
    QPointer<QObject> context;
    std::function<void()> action;
};
std::deque<Held> g_held;
bool g_delivering = false;

void deliverHeld()
{
    if (g_delivering || g_jobs > 0)
        return;
    g_delivering = true;
    const auto done = qScopeGuard([] { g_delivering = false; });
    while (!g_held.empty()) {
        const Held next = std::move(g_held.front());
        g_held.pop_front();
        if (next.context)
            next.action();
    }
}

//! Delivers what was held when Qt would delete it: a deferred delete waits until control is back
//! in the event loop it was asked for from, so the held events do not arrive inside a message box
//! that the job's caller opens next.
class Delivery : public QObject
{
protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::DeferredDelete)
            deliverHeld();
        return QObject::event(event);
    }
};

void hold(QObject* context, std::function<void()> action)
{
    g_held.push_back({context, std::move(action)});
}

//! The user's input as InputBlocker has it, and the held events of the rule: a window-manager
//! close request, which reaches a top-level QWindow, and a drop, which reaches the widget that
//! took the drag.
class JobFilter : public InputBlocker
{
public:
    using InputBlocker::InputBlocker;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && watched->isWindowType() && !isAllowed(watched)) {
            auto* window = static_cast<QWindow*>(watched);
            // Tooltips and popups close themselves; they are no request.
            if (window->isTopLevel() && (window->type() == Qt::Window || window->type() == Qt::Dialog)) {
                event->ignore();
                hold(window, [window] { window->close(); });
                return true;
            }
        }
        if (event->type() == QEvent::Drop && watched->isWidgetType() && !isAllowed(watched)) {
            // Taken now, as the drag's source waits for an answer; its data lives only as long
            // as the drag. The drag comes again, with what it carried, and the widget takes it
            // or not as it would have.
            auto* drop = static_cast<QDropEvent*>(event);
            auto data = std::make_shared<QMimeData>();
            for (const QString& format : drop->mimeData()->formats())
                data->setData(format, drop->mimeData()->data(format));
            hold(watched, [target = static_cast<QWidget*>(watched), data, at = drop->position(),
                           actions = drop->possibleActions(), buttons = drop->buttons(),
                           modifiers = drop->modifiers()] {
                QDragEnterEvent enter(at.toPoint(), actions, data.get(), buttons, modifiers);
                QCoreApplication::sendEvent(target, &enter);
                if (!enter.isAccepted())
                    return;
                QDropEvent again(at, actions, data.get(), buttons, modifiers);
                QCoreApplication::sendEvent(target, &again);
            });
            drop->acceptProposedAction();
            return true;
        }
        return InputBlocker::eventFilter(watched, event);
    }
};

} // namespace

JobScope::JobScope(std::function<void()> onEscape, QWidget* allowed)
    : m_filter(std::make_unique<JobFilter>(std::move(onEscape), allowed))
{
    ++g_jobs;
}

JobScope::~JobScope()
{
    m_filter.reset();
    if (--g_jobs == 0 && !g_held.empty())
        // A destructor cannot report a failed allocation; the program ends then, as anywhere else.
        (new Delivery)->deleteLater(); // NOLINT(bugprone-unhandled-exception-at-new)
}

bool isJobRunning()
{
    return g_jobs > 0;
}

void whenNoJob(QObject* context, std::function<void()> action)
{
    if (g_jobs == 0 && g_held.empty()) {
        action();
        return;
    }
    hold(context, std::move(action));
}

void postWhenNoJob(QObject* context, std::function<void()> action)
{
    QMetaObject::invokeMethod(
        context, [context, action = std::move(action)]() mutable { whenNoJob(context, std::move(action)); },
        Qt::QueuedConnection);
}

void runInBackground(const std::function<void()>& work, QWidget* allowed)
{
    QEventLoop loop;
    JobScope job({}, allowed);
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            // Queued to the loop's thread: the quit cannot come before exec() has started.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error& error) {
        // No thread to be had (memory, a limit): the work runs here, the windows unpainted
        // meanwhile, rather than not at all.
        qCWarning(chimlarkWindow, "no thread for a job, run on the GUI thread: %s", error.what());
        work();
        return;
    }
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

DirectoryListing scanDirectoryInBackground(const QString& directory, const NamePattern* files,
                                           bool subdirectories)
{
    if (isSmallDirectory(directory) || !QGuiApplication::instance())
        return scanDirectory(directory, files, subdirectories);
    DirectoryListing listing;
    runDirectoryWork([&] { listing = scanDirectory(directory, files, subdirectories); });
    return listing;
}

void runDirectoryWork(const std::function<void()>& work)
{
    struct Loading
    {
        Loading()
        {
            ++g_loading;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
        ~Loading()
        {
            QGuiApplication::restoreOverrideCursor();
            --g_loading;
        }
    } loading;
    runInBackground(work);
}

bool isLoadingDirectory()
{
    return g_loading.load() > 0;
}

} // namespace chimlark
