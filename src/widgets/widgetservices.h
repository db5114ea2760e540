// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "services/helpservice.h"
#include "services/messageboxservice.h"
#include "services/pointerservice.h"

#include <QPoint>
#include <QPointer>

#include <QTextBrowser>

namespace chimlark {

//! Message boxes drawn by Qt Widgets, with the icon and buttons of each style.
class WidgetMessageBoxService : public MessageBoxService
{
public:
    Answer ShowMessage(const QString& prompt, Style style, const QString& title = defaultTitle()) override;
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
    //! Where the help window's client area stood when it was closed, as the X server had it.
    QPoint m_place;
};

} // namespace chimlark
