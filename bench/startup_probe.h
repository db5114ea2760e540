// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Shared by the start-up probes: the time from the moment the bench started the process (passed
// in CHIMLARK_SPAWNED_NS, CLOCK_MONOTONIC) to the first frame of a top-level window drawn and
// flushed, printed in microseconds, after which the process ends at once.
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
    // The moment is when the frame that holds the first paint has been drawn and handed to the
    // display, as the server's first damage of the window shows it: after the window's children
    // have painted too, and the backing store has been flushed, all within the expose or update
    // request being handled.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
            if (watched->isWidgetType() && isTheMoment(static_cast<QWidget*>(watched))) {
                m_painted = true;
                if (!m_inFrame)
                    report(); // painted directly, outside any frame
            }
            return false;
        case QEvent::Expose:
        case QEvent::UpdateRequest:
            if (m_inFrame)
                return false;
            m_inFrame = true;
            watched->event(event);
            m_inFrame = false;
            if (m_painted)
                report();
            return true;
        default:
            return false;
        }
    }

private:
    [[noreturn]] static void report()
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const char* spawned = std::getenv("CHIMLARK_SPAWNED_NS");
        const long long start = spawned ? std::atoll(spawned) : 0;
        const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec;
        std::printf("%lld\n", (ns - start) / 1000);
        std::fflush(stdout);
        _exit(0);
    }

    bool m_painted = false;
    bool m_inFrame = false;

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
