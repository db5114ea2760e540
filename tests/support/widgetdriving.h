// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QPoint>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace chimlark::test {

//! Runs the action on the next modal dialog once it is open and active, looking for it every
//! 10 ms for about a second; closes it if the action left it open, so that a failing test
//! cannot hang. Nothing is run once the context object is gone (no context: the application).
void whenModalOpens(std::function<void(QWidget& dialog)> action, QObject* context = nullptr);

enum class Commit
{
    OverAllText, //!< a line edit's whole text is selected first
    AtCursor
};

//! Types text as an input method commits it.
void commitText(QWidget& widget, const QString& text, Commit where = Commit::OverAllText);

//! A double-click as the window system delivers it: press, release, press (a double-click),
//! release.
void doubleClick(QWidget& widget, const QPoint& position);

} // namespace chimlark::test
