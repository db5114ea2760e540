#pragma once

#include "beepservice.h"
#include "helpservice.h"
#include "messageboxservice.h"
#include "pointerservice.h"

#include <QPointer>

#include <memory>

#include <QTextBrowser>

namespace chimlark {

//! Message boxes drawn by Qt Widgets, with the icon and buttons of each style.
class WidgetMessageBoxService : public MessageBoxService
{
public:
    Answer ShowMessage(const QString& prompt, Style style, const QString& title = defaultTitle()) override;
};

//! The desktop's warning sound: the sound theme's "bell-window-system" event through the sound
//! server (libcanberra), which follows the user's theme and event-sound setting; the X bell when
//! that cannot be played. The sound is asked for on a thread of its own, so that a beep never holds
//! up the window.
class WidgetBeepService : public BeepService
{
public:
    WidgetBeepService();
    ~WidgetBeepService() override;
    WidgetBeepService(const WidgetBeepService&) = delete;
    WidgetBeepService& operator=(const WidgetBeepService&) = delete;

    void beep() override;

private:
    struct Player;
    std::unique_ptr<Player> m_player;
};

//! The pointer as an application-wide override cursor.
class WidgetPointerService : public PointerService
{
public:
    void SetBusyPointer(Shape shape) override;
};

//! The help document (HTML) in a help window; topic n is the anchor "topic-n". The help window
//! belongs to the owner it was first shown for, which deletes it; closing it only hides it.
class BrowserHelpService : public HelpService
{
public:
    void show(QWidget* owner, const QString& helpFile, int command, int topic) override;

    //! The help window, once shown.
    QTextBrowser* window() const { return m_browser; }

private:
    QPointer<QTextBrowser> m_browser;
};

} // namespace chimlark
