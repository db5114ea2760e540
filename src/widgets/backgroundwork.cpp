// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/backgroundwork.h"

#include "widgets/inputblocker.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>

#include <atomic>
#include <exception>
#include <thread>

namespace chimlark {

namespace {

std::atomic<int> g_loading{0};

} // namespace

void runInBackground(const std::function<void()>& work, QWidget* allowed)
{
    QEventLoop loop;
    InputBlocker blocker({}, allowed);
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued to the loop's thread: the quit cannot come before exec() has started.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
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
