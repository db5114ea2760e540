// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "app/resourcelimits.h"

#include "core/platformerror.h"

#include <QSemaphore>
#include <QThreadPool>

#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace chimlark {

namespace {

// What a run uses at most is some 25 descriptors and a dozen threads; a copy, a folder's watch
// and the sound server's connection come and go. Twice as many leaves room for them.
constexpr rlim_t NeededDescriptors = 64;
constexpr rlim_t UsableDescriptors = 1024; // select() in some library cannot see beyond
constexpr int NeededThreads = 16;
constexpr int PoolThreads = 4;

QString descriptorsMissing()
{
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return {};
    if (limit.rlim_cur < UsableDescriptors && limit.rlim_cur < limit.rlim_max) {
        const rlimit raised{std::min(limit.rlim_max, UsableDescriptors), limit.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= NeededDescriptors)
        return {};
    return QStringLiteral("too few file descriptors: the limit is %1, the program needs %2 (ulimit -n)")
        .arg(qulonglong(limit.rlim_cur))
        .arg(qulonglong(NeededDescriptors));
}

struct Gate
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t opened = PTHREAD_COND_INITIALIZER;
    bool open = false;
};

void* waitAtGate(void* argument)
{
    auto* gate = static_cast<Gate*>(argument);
    pthread_mutex_lock(&gate->mutex);
    while (!gate->open)
        pthread_cond_wait(&gate->opened, &gate->mutex);
    pthread_mutex_unlock(&gate->mutex);
    return nullptr;
}

// As many threads at once as a run has, each with the stack every thread gets: what they need of
// the address space is had or not, now rather than while painting.
QString threadsMissing()
{
    Gate gate;
    std::vector<pthread_t> threads;
    int error = 0;
    for (int i = 0; i < NeededThreads && error == 0; ++i) {
        pthread_t thread;
        error = pthread_create(&thread, nullptr, waitAtGate, &gate);
        if (error == 0)
            threads.push_back(thread);
    }
    pthread_mutex_lock(&gate.mutex);
    gate.open = true;
    pthread_cond_broadcast(&gate.opened);
    pthread_mutex_unlock(&gate.mutex);
    for (const pthread_t thread : threads)
        pthread_join(thread, nullptr);
    if (error == 0)
        return {};
    return QStringLiteral("cannot start its threads (%1): too little memory, or too low a limit on "
                          "memory or processes (ulimit -v, ulimit -u)")
        .arg(systemErrorText(error));
}

} // namespace

QString missingResources()
{
    if (QString missing = descriptorsMissing(); !missing.isEmpty())
        return missing;
    return threadsMissing();
}

QString reservePoolThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool == nullptr)
        return {};
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(PoolThreads);
    // Each holds its thread until all have started: so many threads, not one reused. A thread
    // that could not be made never runs its task, which stays queued: what the tasks share
    // outlives this call.
    auto started = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    for (int i = 0; i < PoolThreads; ++i) {
        pool->start([started, release] {
            started->release();
            release->acquire();
        });
    }
    // Waited for a while, not for ever.
    const bool allStarted = started->tryAcquire(PoolThreads, 10000);
    release->release(PoolThreads);
    if (allStarted)
        return {};
    return QStringLiteral("cannot start the threads that paint its windows: too little memory");
}

} // namespace chimlark
