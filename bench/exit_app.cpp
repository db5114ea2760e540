// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// The real program, word for word (runApplication is what the launcher calls), driven from inside
// by a probe installed when the application object is made: once the folder is listed it plays
// the selected file with the play button, then closes the window as its Exit button does, and
// prints the moment the window went and the moment Exit was pressed (CLOCK_MONOTONIC, nanoseconds)
// on standard output.
#include "app/application.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

long long monotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

class ExitProbe : public QObject
{
public:
    ExitProbe()
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            QWidget* window = mainWindow();
            QPushButton* play = window ? button(*window, QStringLiteral("鳴らす(&Wave)")) : nullptr;
            QPushButton* exit = window ? button(*window, QStringLiteral("終了(e&Xit)")) : nullptr;
            if (!play || !exit || !window->isVisible() || !play->isEnabled())
                return;
            timer->stop();
            play->click(); // returns once the sound has ended
            window->installEventFilter(this);
            m_exitPressed = monotonicNanoseconds();
            exit->click();
        });
        timer->start(20);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            std::printf("%lld %lld\n", monotonicNanoseconds(), m_exitPressed);
            std::fflush(stdout);
        }
        return false;
    }

private:
    long long m_exitPressed = 0;

    static QWidget* mainWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowTitle().startsWith(QStringLiteral("Chimlark32:")))
                return widget;
        return nullptr;
    }
    static QPushButton* button(QWidget& window, const QString& caption)
    {
        for (QPushButton* candidate : window.findChildren<QPushButton*>())
            if (candidate->text() == caption)
                return candidate;
        return nullptr;
    }
};

void installProbe()
{
    new ExitProbe;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

extern "C" __attribute__((visibility("default"))) int chimlark_run(int argc, char** argv)
{
    return chimlark::runApplication(argc, argv);
}
