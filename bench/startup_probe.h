// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Shared by the start-up probes: the time from the moment the bench started the process (passed
// in CHIMLARK_SPAWNED_NS, CLOCK_MONOTONIC) to the first paint of a top-level window, printed in
// microseconds, after which the process ends at once.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace startup_probe {

class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            const char* spawned = std::getenv("CHIMLARK_SPAWNED_NS");
            const long long start = spawned ? std::atoll(spawned) : 0;
            const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec;
            std::printf("%lld\n", (ns - start) / 1000);
            std::fflush(stdout);
            _exit(0);
        }
        return false;
    }
};

inline void install()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaint);
}

} // namespace startup_probe
