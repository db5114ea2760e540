// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgetdriving.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace chimlark::test {

namespace {

// Drives widgets from a test the way a user would, by events rather than setters. whenModalOpens
// returns at once and leaves a chain of single-shot timers behind, so it is called before the code
// that opens the dialog and blocks in its event loop. Each tick of pollForModal either schedules
// the next one or runs the action. The other two functions act immediately on the widget they get.
void pollForModal(std::function<void(QWidget&)> action, QObject* context, int attemptsLeft)
{
    // The look with 100 attempts left has no delay; those from 99 down to 0 come 10 ms apart, so
    // the warning comes after about 1000 ms.
    QTimer::singleShot(attemptsLeft == 100 ? 0 : 10, context,
                       [action = std::move(action), context, attemptsLeft] {
                           QWidget* modal = QApplication::activeModalWidget();
                           if (!modal) {
                               if (attemptsLeft > 0)
                                   pollForModal(action, context, attemptsLeft - 1);
                               else
                                   qWarning("no modal dialog opened");
                               return;
                           }
                           // Keys go to the active window. A dialog counts as active as soon as its owner is,
                           // so wait for the application's own view.
                           modal->activateWindow();
                           if (!QTest::qWaitFor([modal] { return QApplication::activeWindow() == modal; }))
                               qWarning("the modal dialog did not become active");
                           action(*modal);
                           if (modal->isVisible()) {
                               qWarning("the modal dialog was left open; closing it");
                               modal->close();
                           }
                       });
}

} // namespace

void whenModalOpens(std::function<void(QWidget& dialog)> action, QObject* context)
{
    pollForModal(std::move(action), context ? context : qApp, 100);
}

void commitText(QWidget& widget, const QString& text, Commit where)
{
    auto* edit = qobject_cast<QLineEdit*>(&widget);
    // Any other kind of widget takes the text at its cursor, whatever where says.
    if (edit && where == Commit::OverAllText)
        edit->selectAll();
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&widget, &event);
}

void doubleClick(QWidget& widget, const QPoint& position)
{
    QWidget* window = widget.window();
    // The click goes to the native window, so the position is translated from the widget's
    // coordinates to the window's.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, widget.mapTo(window, position));
}

} // namespace chimlark::test
