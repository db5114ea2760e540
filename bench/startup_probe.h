// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Shared by the start-up probes: the time from the moment the bench started the process (passed
// in CHIMLARK_SPAWNED_NS, CLOCK_MONOTONIC) to the first paint of a top-level window, printed in
// microseconds, after which the process ends at once.
#pragma once

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace startup_probe {

class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            isTheMoment(static_cast<QWidget*>(watched))) {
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

private:
    //! The window's first paint; with CHIMLARK_PROBE_FILES set, the first paint of the file list
    //! showing files (the start-up's folder read, its first file selected, as a user sees it).
    static bool isTheMoment(QWidget* widget)
    {
        static const bool files = std::getenv("CHIMLARK_PROBE_FILES") != nullptr;
        if (!files)
            return widget->isWindow();
        const auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget());
        return view && view->viewport() == widget && view->model() &&
               std::strstr(view->model()->metaObject()->className(), "FileNameModel") &&
               view->model()->rowCount() > 0 && view->currentIndex().isValid();
    }
};

inline void install()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaint);
}

} // namespace startup_probe
